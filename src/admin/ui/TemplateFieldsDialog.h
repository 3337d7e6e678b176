#pragma once
#include <QDialog>

class QPlainTextEdit;

// The placeholders a document template may hold, for whoever edits the
// office's templates ("Modele de Listare", "Campuri de completare").
class TemplateFieldsDialog : public QDialog {
    Q_OBJECT
public:
    explicit TemplateFieldsDialog(QWidget* parent = nullptr);
    QString text() const;

private:
    QPlainTextEdit* text_;
};

#pragma once
#include <QDialog>

class Program;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
namespace widgets {
class CapsEdit;
}

// The suggestion sender: the sender's details and the text, checked and sent
// to the maker's suggestion service in one request. Created once; an unsent
// text stays for the next opening.
class SuggestionDialog : public QDialog {
    Q_OBJECT
public:
    explicit SuggestionDialog(Program& program, QWidget* parent = nullptr);

    // Fills the details from the workstation settings (the locality, when
    // none is stored, is institution + " / " + county), shows the dialog
    // modally and reports the outcome. True when the service confirmed.
    bool showSuggestions(const QString& institution, const QString& countyName);

    bool attempted() const { return attempted_; }
    bool confirmed() const { return confirmed_; }

public slots:
    // "&Trimite sugestia": sends the suggestion and reports the outcome.
    void send();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void enterTab(QWidget* from);

    Program& program_;
    QLineEdit* nameEdit_;
    widgets::CapsEdit* phoneEdit_;
    QLineEdit* mailEdit_;
    widgets::CapsEdit* localityEdit_;
    QPlainTextEdit* suggestionEdit_;
    QLabel* suggestionLabel_;
    QPushButton* sendButton_;
    QPushButton* closeButton_;
    bool attempted_ = false;
    bool confirmed_ = false;
};

#pragma once
#include <QValidator>

namespace widgets {

enum class LetterCase { Upper, Lower };

// Turns every letter typed, pasted or set into a box into one case (the full
// Unicode mapping), so the box holds the text as it will be stored.
class LetterCaseValidator : public QValidator {
    Q_OBJECT
public:
    explicit LetterCaseValidator(LetterCase letterCase, QObject* parent = nullptr);
    State validate(QString& input, int& position) const override;

private:
    LetterCase case_;
};

} // namespace widgets

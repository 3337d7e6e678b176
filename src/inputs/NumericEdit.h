#pragma once
#include "platform/widgets/GuardedEdit.h"

// The limits of one numeric field of the forms.
struct NumericSpec {
    const char* name;   // objectName of the control
    const char* text;   // text at design time
    int maxLength;
    int maskInt;
    int maskZec;
};

// Every numeric field of the program, in one place, so each form builds its
// controls from here.
namespace numericFields {
inline constexpr NumericSpec NrCere{"NrCere", "0", 10, 10, 0};
inline constexpr NumericSpec Valoare{"Valoare", "0", 13, 10, 2};   // 12 would cut ten digits and two decimals short
inline constexpr NumericSpec Taxa{"Taxa", "0", 9, 6, 2};          // likewise six digits and two decimals
inline constexpr NumericSpec Valab{"Valab", "0", 6, 6, 0};
inline constexpr NumericSpec Durata{"Durata", "0", 6, 6, 0};
inline constexpr NumericSpec ILNR{"ILNR", "0", 10, 10, 0};
inline constexpr NumericSpec PVRNR{"PVRNR", "0", 10, 10, 0};
inline constexpr NumericSpec TRNR{"TRNR", "0", 10, 10, 0};
inline constexpr NumericSpec TRVAL{"TRVAL", "0", 10, 10, 0};
inline constexpr NumericSpec NrCert{"NrCert", "0", 10, 10, 0};
inline constexpr NumericSpec NrCerere{"NrCerere", "0", 10, 10, 0};
inline constexpr NumericSpec AnCerere{"AnCerere", "0", 4, 4, 0};
inline constexpr NumericSpec V1{"V1", "3", 6, 6, 0};
inline constexpr NumericSpec V2{"V2", "4", 6, 6, 0};
inline constexpr NumericSpec V3{"V3", "5", 6, 6, 0};
inline constexpr NumericSpec V4{"V4", "6", 6, 6, 0};
inline constexpr NumericSpec V5{"V5", "7", 6, 6, 0};
inline constexpr NumericSpec V6{"V6", "7", 6, 6, 0};
inline constexpr NumericSpec Vs{"Vs", "0.005", 10, 4, 5};
inline constexpr NumericSpec Sup{"Sup", "0", 10, 10, 2};
} // namespace numericFields

// An edit box for whole or decimal numbers, right-aligned, that refuses
// (with a beep) every keystroke, paste or cut that would make its text invalid.
class NumericEdit : public widgets::GuardedEdit {
    Q_OBJECT
    Q_PROPERTY(int MaskInt READ maskInt WRITE setMaskInt)
    Q_PROPERTY(int MaskZec READ maskZec WRITE setMaskZec)
public:
    explicit NumericEdit(QWidget* parent = nullptr);
    explicit NumericEdit(const NumericSpec& spec, QWidget* parent = nullptr);

    static constexpr QChar kSeparator = QLatin1Char('.');

    // Digits before the separator at most |MaskInt|; above 0 also forbids the minus sign.
    int maskInt() const { return maskInt_; }
    void setMaskInt(int value) { maskInt_ = value; }
    // Digits after the separator at most MaskZec; 0 forbids the separator.
    int maskZec() const { return maskZec_; }
    void setMaskZec(int value) { maskZec_ = value; }

    // The number shown; 0 when the text is not a number.
    double value() const;
    bool isValid(const QString& candidate) const;

protected:
    void typed(QChar c) override;
    void backspacePressed() override;
    void deletePressed() override;
    void pasteRequested(const QString& clipboardText) override;
    void cutRequested() override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    // Characters and their places a text of this field may hold at all.
    bool wellFormed(const QString& text) const;
    static void refuse();
    static QChar asSeparator(QChar c);
    int maskInt_ = 0;
    int maskZec_ = 0;
};

// The two text inputs: a multi-line text view and a single-line text field.
#pragma once

#include <QString>

#include "platform/ui/View.h"

class QPlainTextEdit;
class QLineEdit;

namespace ui {

// Keyboard types (numbered as the screens name them), passed on as input hints.
enum KeyboardType { KeyboardDefault = 0, KeyboardNumbersAndPunctuation = 2, KeyboardEmailAddress = 7 };

class TextView : public View {
    Q_OBJECT
public:
    explicit TextView(Rect frame = {});
    void setText(const QString& text);
    QString text() const;  // never null: an untouched box reads ""
    void setFontSize(double points);
    double fontSize() const;
    bool becomeFirstResponder();  // takes the keyboard focus
    bool resignFirstResponder();
    bool isFirstResponder() const;
    QPlainTextEdit* editor() const;  // for tests that type

protected:
    void sizeDidChange() override;

private:
    QPlainTextEdit* edit_;
    double fontSize_ = 12;
};

class TextField : public View {
    Q_OBJECT
public:
    explicit TextField(Rect frame = {});
    void setText(const QString& text);
    QString text() const;  // never null
    void setPlaceholder(const QString& text);
    void setFontSize(double points);
    void setBorderStyle(int style);  // 0 none, 1 line, 2 bezel, 3 rounded rect
    void setKeyboardType(int type);  // KeyboardType; becomes an input-method hint
    int keyboardType() const;
    bool becomeFirstResponder();
    bool resignFirstResponder();
    bool isFirstResponder() const;
    QLineEdit* editor() const;

protected:
    void sizeDidChange() override;

private:
    QLineEdit* edit_;
    int keyboardType_ = KeyboardDefault;
};

}  // namespace ui

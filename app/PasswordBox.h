#pragma once

#include <QColor>
#include <QLineEdit>

// A password box: one '*' per character, and no input method, so nothing
// typed into it passes through (or is remembered by) a composition window.
// While it asks for the password it says so in colour (yellow) and in
// words, for those who do not see the colour.
class PasswordBox : public QLineEdit
{
    Q_OBJECT

public:
    explicit PasswordBox(QWidget *parent = nullptr);

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    // Asks for the password, with what a screen reader says of the box.
    void askForPassword(const QString &request);
    // Asks no more: the box turns white.
    void stopAsking();
    bool isAsking() const { return m_asking; }

private:
    void restyle();

    QColor m_background;
    bool m_asking = false;
};

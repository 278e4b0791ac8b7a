/*
 * A QLineEdit that masks each character with '*' and turns input methods off twice: by attribute
 * and by answering false to ImEnabled. askForPassword and stopAsking change the flag, the colour
 * and the accessible description together, then restyle rebuilds the style sheet from
 * m_background.
 */
#include "PasswordBox.h"

PasswordBox::PasswordBox(QWidget *parent)
    : QLineEdit(parent)
{
    setEchoMode(QLineEdit::Password);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    restyle();
}

void PasswordBox::askForPassword(const QString &request)
{
    m_asking = true;
    m_background = QColor(255, 255, 0);
    setAccessibleDescription(request);
    restyle();
}

void PasswordBox::stopAsking()
{
    m_asking = false;
    m_background = QColor(255, 255, 255);
    setAccessibleDescription(QString());
    restyle();
}

void PasswordBox::restyle()
{
    // 42 is '*': the mask character does not depend on the skin.
    QString sheet = QStringLiteral("QLineEdit { lineedit-password-character: 42;");
    // m_background is an invalid QColor until the first ask or stop, so the new box gets no colour
    // of its own.
    if (m_background.isValid())
        sheet += QStringLiteral(" background-color: %1;").arg(m_background.name());
    setStyleSheet(sheet + QStringLiteral(" }"));
}

QVariant PasswordBox::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (query == Qt::ImEnabled)
        return false;
    return QLineEdit::inputMethodQuery(query);
}

#pragma once

#include <QObject>

class Configuration;
class TemplateBox;
class QLineEdit;
class QWidget;

// The Message page: the welcome message's template, shown as it stands
// (Test), brought back (Reload) and stored (Save).
class MessagePage : public QObject
{
    Q_OBJECT

public:
    // iniFilePath: the box of Zentaro.ini's path, which says whose settings
    // the sender reads.
    MessagePage(Configuration &configuration, TemplateBox *message, QLineEdit *iniFilePath,
        QWidget *window);

    // Shows a stored template in the box.
    void show(const QString &message);

    void test();
    void reload();
    void save();

private:
    Configuration &m_configuration;
    TemplateBox *m_message;
    QLineEdit *m_iniFilePath;
    QWidget *m_window;
};

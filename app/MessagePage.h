#pragma once

#include <QObject>

class Configuration;
class TemplateBox;
class QWidget;

// The Message page: the welcome message's template, shown as it stands
// (Test), brought back (Reload) and stored (Save).
class MessagePage : public QObject
{
    Q_OBJECT

public:
    MessagePage(Configuration &configuration, TemplateBox *message, QWidget *window);

    // Shows a stored template in the box.
    void show(const QString &message);

    void test();
    void reload();
    void save();

private:
    Configuration &m_configuration;
    TemplateBox *m_message;
    QWidget *m_window;
};

#pragma once

#include "FileIo.h"

#include <QMainWindow>

#include <memory>

class Configuration;
class ConnectionCheck;
class FileDialog;
class MessagePage;
class SenderStores;
class SettingPage;
class SettingsStore;
class TabControl;

// The one window of the program: the message template on one tab, the
// connection to Zentaro on another. It lays out the controls from its table,
// gives them their menus and keys, and wires each command to its page; what
// a command decides and says is the configuration's (Configuration). Every
// command runs to its end on the user-interface thread; what the operator
// typed stays in the controls until a command stores it.
class setting : public QMainWindow
{
    Q_OBJECT

public:
    explicit setting(SettingsStore &store, QWidget *parent = nullptr);
    ~setting() override;

    static QString applicationName();

    FileDialog *fileDialog() const { return m_fileDialog; }
    // The folder Zentaro is told to run the sender from: the one that holds
    // this program. Tests point it elsewhere.
    void setProgramFolder(const FilePath &folder);

private:
    void buildControls();
    void buildMenus();
    void describeForAccessibility();
    void fitLabelsToTheirBoxes();
    void centreOnScreen();
    void load();

    std::unique_ptr<SenderStores> m_senderStores;
    std::unique_ptr<Configuration> m_configuration;
    TabControl *m_tabs = nullptr;
    FileDialog *m_fileDialog = nullptr;
    MessagePage *m_messagePage = nullptr;
    SettingPage *m_settingPage = nullptr;
    ConnectionCheck *m_connectionCheck = nullptr;
};

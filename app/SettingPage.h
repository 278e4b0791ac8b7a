#pragma once

#include "Configuration.h"

#include <QObject>

class FileDialog;
class PasswordBox;
class QLineEdit;
class QWidget;

// The Setting page: where Zentaro.ini is (Browse), the user database's
// settings read out of it (Discover), and the whole configuration stored
// (Save Configuration).
class SettingPage : public QObject
{
    Q_OBJECT

public:
    // The page's boxes are the window's children of their names.
    SettingPage(Configuration &configuration, FileDialog *fileDialog, QWidget *window);

    // The folder Zentaro is told to run the sender from: the one that holds
    // this program. Tests point it elsewhere.
    void setProgramFolder(const FilePath &folder) { m_programFolder = folder; }
    const FilePath &programFolder() const { return m_programFolder; }

    void show(const Settings &settings);
    Settings settings() const;

    QLineEdit *dataSourceBox() const { return m_dataSource; }
    PasswordBox *passwordBox() const { return m_password; }

    void browse();
    void discover();
    void saveConfiguration();

private:
    void showDatabase(const DatabaseLogin &database);

    Configuration &m_configuration;
    FileDialog *m_fileDialog;
    QWidget *m_window;
    FilePath m_programFolder;
    QLineEdit *m_iniFilePath;
    QLineEdit *m_dataSource;
    QLineEdit *m_user;
    PasswordBox *m_password;
    QLineEdit *m_ispName;
};

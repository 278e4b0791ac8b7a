#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

class QCompleter;
class QLineEdit;

// Suggests, as the operator types in a box, the names a function gives (the
// data sources of this machine). The names are read when the box takes the
// focus, never before: nothing is asked of the system, and no list is
// made, while the window starts. The box stays a free-text box. The list
// stands beside the box, not over the boxes below it, so a click on one of
// them reaches it; and it closes once what is typed is a whole name.
class DataSourceSuggestions : public QObject
{
    Q_OBJECT

public:
    static void install(QLineEdit *box, std::function<QStringList()> names);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    DataSourceSuggestions(QLineEdit *box, std::function<QStringList()> names);
    void makeList();
    void closeOnWholeName();
    void placeBesideTheBox();

    QLineEdit *m_box;
    QCompleter *m_completer = nullptr; // made when the box first takes the focus
    std::function<QStringList()> m_names;
};

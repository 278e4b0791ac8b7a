// The template box with an ordinary template and with 200 KB ones: loading
// it (placeholders marked as it loads) and typing one character at the end
// of its last line, against a
// plain QPlainTextEdit given the same text. Medians over the runs; run by
// hand: build/bin/template_bench [RUNS]

#include "BenchSupport.h"
#include "TemplateBox.h"

#include <QApplication>
#include <QTest>
#include <QTextBlock>

#include <algorithm>
#include <cstdio>

namespace {

// An ordinary template of 80 lines: the default's kind of text, a
// placeholder or two on some lines, one of them mistyped; the last line,
// where the keys are typed, has two.
QString ordinaryTemplate()
{
    QString text;
    for (int i = 0; i < 79; ++i) {
        switch (i % 6) {
        case 0:
            text += QStringLiteral("   Dear  %username%\r\n");
            break;
        case 1:
            text += QStringLiteral("   Your assigned IP is : %IP%\r\n");
            break;
        case 2:
            text += QStringLiteral("   Time Left credits is : %timeleft% (%TimeInt% in all)\r\n");
            break;
        default:
            text += QStringLiteral("   Thanks for your choice, and have a good time\r\n");
            break;
        }
    }
    return text + QStringLiteral("   Dear %username%, your IP is %IP%");
}

QString largeTemplate(bool oneLine)
{
    QString text;
    const QString line = QStringLiteral(
        "   Dear %username%, your IP is %IP%, %TimeInit% Mins, left %timeleft%, %usrname%");
    while (text.size() < 200 * 1024)
        text += line + (oneLine ? QStringLiteral(" ") : QStringLiteral("\r\n"));
    return text;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    std::printf(
        "| template | plain setPlainText | TemplateBox setTemplate | ratio | plain keystroke "
        "| TemplateBox keystroke | ratio |\n|---|---|---|---|---|---|---|\n");
    const QList<QPair<const char *, QString>> templates = {
        {"80 lines (%d KB)", ordinaryTemplate()},
        {"200 KB, 80-character lines", largeTemplate(false)},
        {"200 KB, one line", largeTemplate(true)},
    };
    for (const auto &[label, text] : templates) {
        QPlainTextEdit plain;
        TemplateBox box;
        for (QPlainTextEdit *edit : {&plain, static_cast<QPlainTextEdit *>(&box)}) {
            edit->setLineWrapMode(QPlainTextEdit::NoWrap);
            edit->resize(409, 229);
            edit->show();
        }
        const double loadPlain = medianMs(runs, [&](int) {
            plain.setPlainText(text);
            QCoreApplication::processEvents();
        });
        const double loadBox = medianMs(runs, [&](int) {
            box.setTemplate(text);
            QCoreApplication::processEvents();
        });
        const auto keystroke = [&](QPlainTextEdit &edit) {
            edit.setFocus();
            QTextCursor cursor(edit.document()->lastBlock());
            cursor.movePosition(QTextCursor::EndOfBlock);
            edit.setTextCursor(cursor);
            return medianMs(runs, [&](int) {
                QTest::keyClick(&edit, Qt::Key_X);
                QCoreApplication::processEvents();
            });
        };
        const double keyPlain = keystroke(plain);
        const double keyBox = keystroke(box);
        std::printf("| ");
        std::printf(label, int(text.size() / 1024));
        std::printf(" | %.2f ms | %.2f ms | %.1fx | %.3f ms | %.3f ms | %.2fx |\n", loadPlain,
            loadBox, loadBox / loadPlain, keyPlain, keyBox, keyBox / keyPlain);
    }
    return 0;
}

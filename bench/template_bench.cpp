// The template box with an ordinary template and with 200 KB ones: loading
// it (placeholders marked as it loads) and typing one character at the end
// of its last line, against a plain QPlainTextEdit given the same text. The
// long mixed Persian line is typed into twice: reading in its own direction,
// and set right to left with Ctrl+Right Shift (the direction key). Medians
// over the runs; run by hand: build/bin/template_bench [RUNS [ROW]], ROW a
// part of one template's label to run that one alone (under callgrind, say).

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

// One 200 KB line of Persian and Arabic words with placeholders, which
// starts with %username%: it reads left to right by its first letter.
QString mixedLine()
{
    QString text;
    const QString words = QString::fromUtf8(
        "%username% عزیز، خوش آمدید. IP شما %IP% است و %timeleft% دقیقه مانده؛ مرحبا ");
    while (text.size() < 200 * 1024)
        text += words;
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
    struct Template
    {
        const char *label;
        QString text;
        bool chosenRightToLeft; // the last paragraph set right to left by the direction key
    };
    const QList<Template> templates = {
        {"80 lines (%d KB)", ordinaryTemplate(), false},
        {"200 KB, 80-character lines", largeTemplate(false), false},
        {"200 KB, one line", largeTemplate(true), false},
        {"200 KB mixed Persian line, its own direction", mixedLine(), false},
        {"200 KB mixed Persian line, right to left by the direction key", mixedLine(), true},
    };
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    for (const auto &[label, text, chosenRightToLeft] : templates) {
        if (!QString::fromLatin1(label).contains(only))
            continue;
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
            if (chosenRightToLeft) {
                QKeyEvent direction(QEvent::KeyPress, Qt::Key_Direction_R, Qt::NoModifier);
                QApplication::sendEvent(&edit, &direction);
                QCoreApplication::processEvents();
            }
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

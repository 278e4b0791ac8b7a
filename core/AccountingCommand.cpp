/*
 * Turns the program's folder into the accounting command line that the host's configuration runs,
 * and recognizes such a line when it is read back. forFolder either fills line and sender or sets
 * only refusal, a sentence naming the folder. isSenders accepts a line for any folder, quoted or
 * not, with either separator. Both rest on the same Arguments tail and sender name.
 */
#include "AccountingCommand.h"

namespace {

const QLatin1String SenderName("kovrapost");
// The two blanks are part of the tail, and isSenders needs it exactly.
const QLatin1String Arguments("  $type $user $nas");

} // namespace

AccountingCommand AccountingCommand::forFolder(const FilePath &where, QChar separator)
{
    AccountingCommand command;
    // Returns the command with only refusal set: line and sender stay empty.
    auto refuse = [&command, &where](const QString &why) {
        command.refusal = QStringLiteral("The program's folder \"%1\" %2, which cannot be written "
                                         "into Zentaro's configuration.")
                              .arg(where.display(), why);
        return command;
    };
    const std::optional<QString> text = where.text();
    if (!text)
        return refuse(QStringLiteral("has bytes that are not valid in the file system's "
                                     "encoding (UTF-8)"));
    QString folder = *text;
    if (folder.contains(QLatin1Char('\r')) || folder.contains(QLatin1Char('\n'))
        || folder.contains(QChar(0)))
        return refuse(QStringLiteral("contains a line break"));
    if (folder.contains(QLatin1Char('"')))
        return refuse(QStringLiteral("contains a double quote (\"), which the command line "
                                     "cannot quote"));
    // Zentaro puts its own values in place of $type, $user and $nas anywhere
    // in the line, the program's path included.
    if (folder.contains(QLatin1Char('$')))
        return refuse(QStringLiteral("contains \"$\", which Zentaro would replace with one of "
                                     "its own values"));
    // A folder at the root already ends with its separator.
    while (folder.endsWith(separator))
        folder.chop(1);
    QString program = folder + separator + SenderName;
    // The file path goes through FileIo::programFileName, while the line keeps the bare name.
    command.sender = folder + separator + FileIo::programFileName(SenderName);
    // Unquoted, the host would split the path at the blank and run something else.
    if (program.contains(QLatin1Char(' ')) || program.contains(QLatin1Char('\t')))
        program = QLatin1Char('"') + program + QLatin1Char('"');
    command.line = program + Arguments;
    return command;
}

bool AccountingCommand::isSenders(const QString &line)
{
    if (!line.endsWith(Arguments))
        return false;
    QStringView program = QStringView(line).chopped(Arguments.size());
    const QLatin1Char quote('"');
    // Strips one surrounding pair of quotes; any quote left inside rejects the line.
    if (program.size() >= 2 && program.startsWith(quote) && program.endsWith(quote))
        program = program.mid(1).chopped(1);
    if (program.contains(quote) || !program.endsWith(SenderName))
        return false;
    const QStringView folder = program.chopped(SenderName.size());
    // The name alone, with no folder before it, is rejected: "<sender name>  $type $user $nas"
    // gives false.
    return folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'));
}

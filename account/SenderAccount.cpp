/*
 * Phrases a found account for a sentence, naming its service when there is one, else its program.
 */
#include "SenderAccount.h"

QString SenderAccount::described() const
{
    if (!service.isEmpty())
        return QStringLiteral("the service \"%1\" under %2").arg(service, name);
    return QStringLiteral("the program \"%1\" under %2").arg(program, name);
}

#include "platform/SessionBusQuestion.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace platform {

QVariant askSessionBus(const BusMethod& question, const QVariantList& arguments, int timeoutMs) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return QVariant();
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(question.service), QString::fromLatin1(question.path),
        QString::fromLatin1(question.interface), QString::fromLatin1(question.method));
    call.setArguments(arguments);
    // A desktop without the service answers at once that there is none; a question must
    // not start one.
    call.setAutoStartService(false);
    // Block, not BlockWithGui: the caller is the monitor's tick, which must not run the
    // event loop inside itself.
    QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QVariant();
    return reply.arguments().constFirst();
}

} // namespace platform

#include "platform/core/PasswordStore.h"

#include "platform/core/BlockingCall.h"
#include "platform/core/MessageService.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace {

// Runs one credential-store job to its end on the user-interface thread. The store answers
// over D-Bus, so a local event loop waits for it; the guard keeps timers and input out meanwhile.
void runToEnd(QKeychain::Job& job)
{
    BlockingCall guard;
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

QString PasswordStore::serviceName()
{
    return QStringLiteral("Vimbra Remote");
}

QString PasswordStore::entryName()
{
    return QStringLiteral("dashboard password");
}

QString PasswordStore::Load()
{
    QKeychain::ReadPasswordJob job(serviceName());
    job.setKey(entryName());
    runToEnd(job);
    return job.error() == QKeychain::NoError ? job.textData() : QString();
}

bool PasswordStore::Save(const QString& password)
{
    QKeychain::WritePasswordJob job(serviceName());
    job.setKey(entryName());
    job.setTextData(password);
    runToEnd(job);
    if (job.error() == QKeychain::NoError)
        return true;
    // The store's own error text never contains the password; it says which store failed.
    messages().inform(QStringLiteral("The password could not be stored in your credential store (%1).\r\n"
                                     "It was not saved anywhere else. Start your desktop's keyring "
                                     "(for example gnome-keyring) and press OK again.")
                          .arg(job.errorString()));
    return false;
}

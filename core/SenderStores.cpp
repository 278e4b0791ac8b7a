/*
 * Finds and caches, for each Zentaro.ini path, the account that runs the sender and, where that is
 * another account, a settings store for it. forIni searches on a detached thread and waits at most
 * three seconds. lookAhead runs the same search on a QThread and hands the result back on the
 * context's thread. Both fill the cache through remember. A search that times out leaves no entry,
 * so the next forIni searches again.
 */
#include "SenderStores.h"

#include "SettingsStore.h"

#include <QThread>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// How long a save waits for the system's lists.
constexpr auto Deadline = std::chrono::seconds(3);

// One look, on a thread of its own; one that is not waited for any longer
// runs on to its end touching nothing but its own copy.
std::optional<SenderAccount> lookWithDeadline(const FilePath &zentaroIni)
{
    struct Shared
    {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<SenderAccount> found;
    };
    // The state is shared so that a thread that outlives the wait still has a live mutex and
    // result slot after this function has returned.
    auto shared = std::make_shared<Shared>();
    std::thread([shared, zentaroIni] {
        SenderAccount found = SenderAccounts::find(zentaroIni);
        const std::lock_guard<std::mutex> lock(shared->mutex);
        shared->found = std::move(found);
        shared->done.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(shared->mutex);
    // The predicate covers spurious wakeups and a result stored before the wait began. Once the
    // deadline passes, found is still empty, and empty is returned.
    shared->done.wait_for(lock, Deadline, [&] { return shared->found.has_value(); });
    return shared->found;
}

} // namespace

SenderStores::SenderStores() = default;
SenderStores::~SenderStores() = default;

void SenderStores::remember(const QString &iniFilePath, const SenderAccount &found)
{
    auto known = std::make_shared<Known>();
    known->account = found;
    if (found.found == SenderAccount::Found::Other) {
        if (found.account)
            known->store = SettingsStore::forAccount(*found.account, known->whyNot);
        else
            known->whyNot = SettingsStore::noPlaceFor(found.name);
    }
    m_known.insert(iniFilePath, known);
}

void SenderStores::lookAhead(
    const QString &iniFilePath, QObject *context, std::function<void()> done)
{
    if (iniFilePath.isEmpty() || m_known.contains(iniFilePath)) {
        done();
        return;
    }
    auto found = std::make_shared<SenderAccount>();
    QThread *thread = QThread::create(
        [found, iniFilePath] { *found = SenderAccounts::find(FilePath(iniFilePath)); });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // forIni may have filled this entry while the thread ran. The check keeps that entry, whose
    // store pointer a caller may already hold, instead of replacing it.
    QObject::connect(thread, &QThread::finished, context, [this, found, iniFilePath, done] {
        if (!m_known.contains(iniFilePath))
            remember(iniFilePath, *found);
        done();
    });
    thread->start();
}

SendersStore SenderStores::forIni(const QString &iniFilePath)
{
    if (iniFilePath.isEmpty())
        return {};
    if (!m_known.contains(iniFilePath)) {
        const std::optional<SenderAccount> found = lookWithDeadline(FilePath(iniFilePath));
        if (!found)
            return {}; // asked again next time
        remember(iniFilePath, *found);
    }
    const std::shared_ptr<Known> known = m_known.value(iniFilePath);
    SendersStore sender;
    if (known->account.found != SenderAccount::Found::Other)
        return sender;
    sender.zentaro = known->account.described();
    // The store stays owned by the cached entry, which is never replaced once made. The raw
    // pointer handed out lasts as long as this object does.
    sender.store = known->store.get();
    sender.whyNot = known->whyNot;
    return sender;
}


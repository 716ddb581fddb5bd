#ifndef SIGNLOCK_H
#define SIGNLOCK_H

#include <QReadWriteLock>

// Qt is not instrumented, so ThreadSanitizer sees neither a QReadWriteLock nor a thread join done
// inside Qt: without these notes it would report the reader thread's mapping as a race, and hiding
// that would hide real races too. In other builds every note compiles to nothing.
#if defined(__SANITIZE_THREAD__)
#define INKVALE_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define INKVALE_TSAN 1
#endif
#endif

#ifdef INKVALE_TSAN
#include <sanitizer/tsan_interface.h>
#endif

namespace SignSync {

#ifdef INKVALE_TSAN
inline void* Address(const void* p)
{
    return const_cast<void*>(p);
}
inline void LockCreated(const QReadWriteLock& lock) { __tsan_mutex_create(Address(&lock), __tsan_mutex_not_static); }
inline void LockDestroyed(const QReadWriteLock& lock) { __tsan_mutex_destroy(Address(&lock), __tsan_mutex_not_static); }
inline void PreLock(const QReadWriteLock& lock, unsigned uFlags) { __tsan_mutex_pre_lock(Address(&lock), uFlags); }
inline void PostLock(const QReadWriteLock& lock, unsigned uFlags) { __tsan_mutex_post_lock(Address(&lock), uFlags, 0); }
inline void PreUnlock(const QReadWriteLock& lock, unsigned uFlags) { __tsan_mutex_pre_unlock(Address(&lock), uFlags); }
inline void PostUnlock(const QReadWriteLock& lock, unsigned uFlags) { __tsan_mutex_post_unlock(Address(&lock), uFlags); }
// What one thread did before HappensBefore(p) is seen by another after its HappensAfter(p).
inline void HappensBefore(const void* p) { __tsan_release(Address(p)); }
inline void HappensAfter(const void* p) { __tsan_acquire(Address(p)); }
constexpr unsigned kReadFlag = __tsan_mutex_read_lock;
#else
inline void LockCreated(const QReadWriteLock&) {}
inline void LockDestroyed(const QReadWriteLock&) {}
inline void PreLock(const QReadWriteLock&, unsigned) {}
inline void PostLock(const QReadWriteLock&, unsigned) {}
inline void PreUnlock(const QReadWriteLock&, unsigned) {}
inline void PostUnlock(const QReadWriteLock&, unsigned) {}
inline void HappensBefore(const void*) {}
inline void HappensAfter(const void*) {}
constexpr unsigned kReadFlag = 0;
#endif

} // namespace SignSync

// QReadLocker and QWriteLocker with the lock made visible to ThreadSanitizer.
class CSignReadLocker
{
public:
    explicit CSignReadLocker(QReadWriteLock& lock) : m_lock(lock)
    {
        SignSync::PreLock(m_lock, SignSync::kReadFlag);
        m_lock.lockForRead();
        SignSync::PostLock(m_lock, SignSync::kReadFlag);
    }
    ~CSignReadLocker()
    {
        SignSync::PreUnlock(m_lock, SignSync::kReadFlag);
        m_lock.unlock();
        SignSync::PostUnlock(m_lock, SignSync::kReadFlag);
    }
    CSignReadLocker(const CSignReadLocker&) = delete;
    CSignReadLocker& operator=(const CSignReadLocker&) = delete;

private:
    QReadWriteLock& m_lock;
};

class CSignWriteLocker
{
public:
    explicit CSignWriteLocker(QReadWriteLock& lock) : m_lock(lock)
    {
        SignSync::PreLock(m_lock, 0);
        m_lock.lockForWrite();
        SignSync::PostLock(m_lock, 0);
    }
    ~CSignWriteLocker()
    {
        SignSync::PreUnlock(m_lock, 0);
        m_lock.unlock();
        SignSync::PostUnlock(m_lock, 0);
    }
    CSignWriteLocker(const CSignWriteLocker&) = delete;
    CSignWriteLocker& operator=(const CSignWriteLocker&) = delete;

private:
    QReadWriteLock& m_lock;
};

#endif // SIGNLOCK_H

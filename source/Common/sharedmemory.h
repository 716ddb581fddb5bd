#ifndef INKVALE_SHAREDMEMORY_H
#define INKVALE_SHAREDMEMORY_H

#include <string>

// How far a CSharedMemory object has come (GetStatus).
constexpr int SHM_NONE = -1;
constexpr int SHM_CLOSED = 0;
constexpr int SHM_CREATING = 1;
constexpr int SHM_CREATED = 2;
constexpr int SHM_OPENING = 3;
constexpr int SHM_OPENED = 4;
constexpr int SHM_ATTACH_FAILED = 5;
constexpr int SHM_ATTACHED = 6;

// Result codes besides 0 (success) and the key-file codes of CFilePro::SaveFile (-999, -998, -995, -994).
// SHM_ERR_BAD_KEY (Create, Open): the key would put its key file outside /tmp (a ".." folder part, a NUL)
// or through a folder that is a link or another user's. SHM_ERR_NO_KEY also answers a segment under the
// key that this user did not make.
constexpr int SHM_ERR_MISSING_INPUT = -1;
constexpr int SHM_ERR_NO_SEGMENT = -2;
constexpr int SHM_ERR_TOO_LONG = -5;
constexpr int SHM_ERR_NOT_ATTACHED = -11997;
constexpr int SHM_ERR_BAD_KEY = -11998;
constexpr int SHM_ERR_NO_KEY = -11999;

// One System V shared-memory segment that processes of one user find by a common key name, tied to
// the key file "/tmp/<key>.shm". No locking: the processes arrange access to the bytes themselves.
//
// The segment is made 0600 and only a segment this user made is taken, so another user can neither
// read nor write ours nor hand us one of theirs. What the key scheme leaves open: ftok keeps only the
// key file's device and inode low bits, so two key names can meet on one System V key. Another user
// can always plant a segment under our key first (anyone who sees the key file can compute it); our
// Create and Open then fail with SHM_ERR_NO_KEY instead of sharing with them. Two keys of ours that
// collide share one segment.
class CSharedMemory
{
public:
    CSharedMemory();
    // Detaches and removes the segment, also one reached through Open.
    ~CSharedMemory();
    CSharedMemory(const CSharedMemory&) = delete;
    CSharedMemory& operator=(const CSharedMemory&) = delete;

    void SetKey(std::string strKey);
    std::string GetKey() const;
    void SetSize(int iSize);
    int GetSize() const;

    // Create makes the segment of m_iSize bytes when none exists under the key, or takes the one this
    // user made; Open only reaches an existing one of this user (of at least m_iSize bytes).
    int Create();
    int Open();
    int Attach();
    bool Detach();
    bool Close();
    bool bIsAttached() const;
    int GetStatus() const;

    // Both work from the segment's first byte.
    int Read(void* pBuffer, int iLength);
    int Write(void* pBuffer, int iLength);
    void Reset();

private:
    int Obtain(int iDone, bool bMake);
    int CheckCopy(const void* pBuffer, int iLength) const;
    int MakeKeyFile(const std::string& strPath) const;

    int m_iShmID;
    std::string m_strKey;
    int m_iSize;
    void* m_pData;
    int m_iStatus;
    // The attached segment's real size: m_iSize may be changed after the segment was obtained.
    long m_nAttachedSize;
};

#endif

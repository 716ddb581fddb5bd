#ifndef INKVALE_FILEPRO_H
#define INKVALE_FILEPRO_H

#include <string>
#include <vector>

// One path split into its parts, at most one open POSIX descriptor on it, and static file helpers.
class CFilePro
{
public:
    explicit CFilePro(std::string strPath);
    ~CFilePro();
    CFilePro(const CFilePro&) = delete;
    CFilePro& operator=(const CFilePro&) = delete;

    void setFile(std::string strPath);
    void setFileName(std::string strPath);

    std::string filePath() const;
    std::string absoluteFilePath() const;
    std::string absolutePath() const;
    std::string fileName() const;
    std::string baseName() const;
    std::string completeBaseName() const;
    std::string suffix() const;
    std::string completeSuffix() const;

    bool exists() const;
    int mkdir() const;
    long size() const;
    bool remove() const;
    long birthTime() const;
    long lastModified() const;
    std::string mimeType() const;
    int GetFileType() const;

    // Mode bits: 1 read, 2 write, 4 append, 8 truncate; the file is created when missing.
    bool open(int nMode);
    long read(char* pBuffer, unsigned int nCount);
    int readLine(char* pBuffer, unsigned int nCapacity);
    long write(char* pBuffer, unsigned int nCount);
    bool seek(long nOffset);
    long pos() const;
    void close();

    static bool exists(std::string strPath);
    static int mkdir(std::string strPath);
    static long size(std::string strPath);
    static bool remove(std::string strPath);
    static std::string tempPath();
    static std::string GetCurrentFolder();
    static void AddToEnv(std::string strName, std::string strValue);
    static void AddToPath(std::string strValue);
    static int LoadFile(std::string strPath, char* pBuffer, unsigned long nCapacity);
    static int SaveFile(char* pBuffer, int nLength, std::string strPath);
    // Kind bits: 1 files and character devices, 2 folders, 4 links; hits are appended in readdir order.
    static int EnumFiles(std::string strFolder, std::vector<std::string>& vecFiles, int nKinds, bool bRecursive);
    static void empty_dladdr();

private:
    std::string m_strFilePath;
    std::string m_strAbsolutePath;
    std::string m_strFileName;
    std::string m_strBaseName;
    std::string m_strCompleteBaseName;
    std::string m_strSuffix;
    std::string m_strCompleteSuffix;
    int m_iFd;
};

#endif

// Searching a directory (DosFindFirst, DosFindNext, DosFindClose): readdir
// behind search handles, one entry a call.  The handles' table is shared by
// every thread; a search itself belongs to the thread that uses it, so a
// read that blocks in the file system holds no lock.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/api/dos.h"
#include "platform/calls/calls.h"

namespace {

struct Search {
    DIR* dir = nullptr;    // the directory being read
    std::string pattern;   // what names must match
    ULONG attributes = 0;  // FILE_DIRECTORY, FILE_HIDDEN: what else may be found
};

std::mutex searchesLock;
std::map<HDIR, Search> searches;  // by handle
HDIR nextHandle = 1;              // handles are not used again

bool IsDirectory(DIR* dir, const dirent& entry) {
    if (entry.d_type == DT_DIR) return true;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
    struct stat st {};
    return fstatat(dirfd(dir), entry.d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

// The next entry of the search that it is to find, into buffer.
APIRET FindNext(const Search& search, FILEFINDBUF3& buffer) {
    while (dirent* entry = readdir(search.dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        if (name[0] == '.' && !(search.attributes & FILE_HIDDEN)) continue;
        if (fnmatch(search.pattern.c_str(), name, 0) != 0) continue;
        const bool directory = IsDirectory(search.dir, *entry);
        if (directory && !(search.attributes & FILE_DIRECTORY)) continue;
        const std::size_t length = std::strlen(name);
        if (length >= CCHMAXPATHCOMP) continue;  // no Linux file system stores one
        buffer = FILEFINDBUF3{};
        buffer.attrFile = (directory ? FILE_DIRECTORY : 0) | (name[0] == '.' ? FILE_HIDDEN : 0);
        buffer.cchName = UCHAR(length);
        std::memcpy(buffer.achName, name, length + 1);
        return NO_ERROR;
    }
    return ERROR_NO_MORE_FILES;
}

DIR* Take(HDIR handle, Search* found) {
    std::lock_guard<std::mutex> hold(searchesLock);
    auto it = searches.find(handle);
    if (it == searches.end()) return nullptr;
    *found = it->second;
    return found->dir;
}

}  // namespace

APIRET DosFindFirst(PCSZ pszFileSpec, PHDIR phdir, ULONG flAttribute, PVOID pfindbuf, ULONG cbBuf, PULONG pcFileNames,
                    ULONG ulInfoLevel) {
    if (calls::Record(
            "DosFindFirst",
            {static_cast<long long>(flAttribute), static_cast<long long>(cbBuf), static_cast<long long>(ulInfoLevel)},
            pszFileSpec))
        return ERROR_NOT_ENOUGH_MEMORY;
    if (!pszFileSpec || !phdir || *phdir != HDIR_CREATE || !pfindbuf || cbBuf < sizeof(FILEFINDBUF3) || !pcFileNames ||
        ulInfoLevel != FIL_STANDARD)
        return ERROR_INVALID_PARAMETER;
    *pcFileNames = 0;
    const std::string path = pszFileSpec;
    const std::size_t slash = path.rfind('/');
    Search search;
    search.pattern = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    search.attributes = flAttribute;
    search.dir = opendir(directory.c_str());
    if (!search.dir) return ERROR_PATH_NOT_FOUND;
    const APIRET rc = FindNext(search, *static_cast<FILEFINDBUF3*>(pfindbuf));
    if (rc != NO_ERROR) {
        closedir(search.dir);
        return rc;
    }
    std::lock_guard<std::mutex> hold(searchesLock);
    *phdir = nextHandle++;
    searches[*phdir] = search;
    *pcFileNames = 1;
    return NO_ERROR;
}

APIRET DosFindNext(HDIR hDir, PVOID pfindbuf, ULONG cbfindbuf, PULONG pcFilenames) {
    if (calls::Record("DosFindNext", {static_cast<long long>(hDir), static_cast<long long>(cbfindbuf)}))
        return ERROR_NOT_ENOUGH_MEMORY;
    Search search;
    if (!Take(hDir, &search)) return ERROR_INVALID_HANDLE;
    if (!pfindbuf || cbfindbuf < sizeof(FILEFINDBUF3) || !pcFilenames) return ERROR_INVALID_PARAMETER;
    const APIRET rc = FindNext(search, *static_cast<FILEFINDBUF3*>(pfindbuf));
    *pcFilenames = rc == NO_ERROR ? 1 : 0;
    return rc;
}

APIRET DosFindClose(HDIR hDir) {
    calls::Record("DosFindClose", {static_cast<long long>(hDir)});
    DIR* dir = nullptr;
    {
        std::lock_guard<std::mutex> hold(searchesLock);
        auto it = searches.find(hDir);
        if (it == searches.end()) return ERROR_INVALID_HANDLE;
        dir = it->second.dir;
        searches.erase(it);
    }
    closedir(dir);
    return NO_ERROR;
}

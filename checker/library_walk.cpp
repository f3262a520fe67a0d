// See library_walk.h. Folders are told apart by device and inode, as a loop
// through links reaches the same folder under ever longer paths.
#include "library_walk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

namespace {

// Turns the given paths into one flat list of files to check. A path naming a regular file is
// listed whatever its extension, while a folder is walked depth first and yields the regular files
// whose extension, in lower case, is in this table. One set of folder identities serves all the
// given paths, so overlapping paths and link loops read a folder once. A folder that cannot be
// opened becomes an entry with a problem text and the walk goes on. Sorting and removal of
// repeated paths come last, over the whole list.
const char* const AUDIO_EXTENSIONS[] = {
    "flac", "fla", "wav", "wave", "w64", "rf64", "aif", "aiff", "aifc", "m4a", "m4b", "mp4", "alac", "caf",
    "wv", "ape", "tta", "tak", "mp3", "mp2", "mpa", "ogg", "oga", "opus", "spx", "aac", "adts", "wma", "asf",
    "mpc", "mp+", "ac3", "eac3", "dts", "mka", "webm", "amr", "dsf"};

typedef std::pair<dev_t, ino_t> FolderId;

std::string JoinPath(const std::string& folder, const char* name)
{
    if (!folder.empty() && folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

void WalkFolder(const std::string& folder, const struct stat& status, std::set<FolderId>* seen,
                std::vector<WalkedFile>* files)
{
    // The folder is marked before it is read, so a link back to a parent finds its identity
    // already in the set and returns.
    if (!seen->insert(FolderId(status.st_dev, status.st_ino)).second)
        return;
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr)
    {
        files->push_back({folder, std::string("folder cannot be read: ") + std::strerror(errno)});
        return;
    }
    // Names are gathered and the listing closed before descending, so a deep tree holds one folder
    // open at a time instead of one per level.
    std::vector<std::string> entries;
    while (struct dirent* entry = readdir(listing))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            entries.push_back(entry->d_name);
    closedir(listing);
    for (const std::string& name : entries)
    {
        std::string path = JoinPath(folder, name.c_str());
        struct stat entryStatus;
        if (stat(path.c_str(), &entryStatus) != 0)
        {
            // A dangling link with a music file's name is a lost track.
            if (HasAudioExtension(name))
                files->push_back({path, "the link leads nowhere"});
            continue;
        }
        if (S_ISDIR(entryStatus.st_mode))
            WalkFolder(path, entryStatus, seen, files);
        else if (S_ISREG(entryStatus.st_mode) && HasAudioExtension(name))
            files->push_back({path, std::string()});
    }
}

} // namespace

bool HasAudioExtension(const std::string& name)
{
    std::size_t dot = name.rfind('.');
    // A leading dot alone marks a hidden file, so ".flac" has no extension; in "disc.1/track" the
    // last dot belongs to the folder.
    if (dot == std::string::npos || dot == 0 || name.find('/', dot) != std::string::npos)
        return false;
    std::string extension = name.substr(dot + 1);
    // The cast matters because tolower is undefined for negative values, which bytes above 0x7F
    // are where char is signed.
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* known : AUDIO_EXTENSIONS)
        if (extension == known)
            return true;
    return false;
}

std::vector<WalkedFile> FindLibraryFiles(const std::vector<std::string>& paths)
{
    std::vector<WalkedFile> files;
    std::set<FolderId> seen;
    for (const std::string& path : paths)
    {
        struct stat status;
        if (stat(path.c_str(), &status) != 0)
            files.push_back({path, std::string("cannot be found: ") + std::strerror(errno)});
        else if (S_ISDIR(status.st_mode))
            WalkFolder(path, status, &seen, &files);
        else if (S_ISREG(status.st_mode))
            files.push_back({path, std::string()});
        else
            files.push_back({path, "not a regular file"});
    }
    // Sorting puts equal paths side by side, which std::unique needs. Two spellings of one file,
    // such as "a.wav" and "./a.wav", both stay.
    std::sort(files.begin(), files.end(), [](const WalkedFile& a, const WalkedFile& b) { return a.path < b.path; });
    files.erase(std::unique(files.begin(), files.end(),
                            [](const WalkedFile& a, const WalkedFile& b) { return a.path == b.path; }),
                files.end());
    return files;
}

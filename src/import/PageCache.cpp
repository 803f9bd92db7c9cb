/*
 * Stores converted pages on disk under a key made from the score file and the screen, and hands
 * them back on a later run. A lookup hashes the key to a folder name, checks the list there
 * against the key and the page files' sizes, and leaves the checksums to be compared as pages are
 * read. A writer collects pages in a staging folder beside the entries; finishing writes the list,
 * renames the folder into place and trims the cache. The list's modification time links the two
 * sides: a successful lookup renews it and trimming removes the oldest first.
 */
#include "import/PageCache.h"

#include "core/WorkFolders.h"
#include "image/FileReplace.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kListName = "pages.list";
// Find compares this line exactly, so changing the text makes it drop entries written with the old
// one.
constexpr const char* kListHeader = "folivant-pages 1";
// Entry folders are named with hex digits only, so no entry can be taken for a staging folder.
constexpr const char* kStagingPrefix = ".new-";
// Bytes hashed at the start, the middle and the end of a score file.
constexpr size_t kSampleBytes = 64 * 1024;
// A staging folder this old belongs to a run that has ended.
constexpr auto kStaleStaging = std::chrono::hours(1);

// An empty folder stays empty; adding a slash would turn it into the root directory.
std::string WithSlash(const std::string& folder)
{
    return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

std::string EntryPath(const std::string& folder, const std::string& key)
{
    // Sixteen hex digits and the terminating zero. Two keys with the same hash share a folder,
    // which is why the list also stores the full key.
    char name[17];
    std::snprintf(name, sizeof name, "%016" PRIx64, PageChecksum(reinterpret_cast<const uint8_t*>(key.data()), key.size()));
    return WithSlash(folder) + name + "/";
}

std::string PageName(int index) { return std::to_string(index) + ".bmp"; }

bool ReadWhole(const std::string& path, std::vector<uint8_t>& bytes, uint64_t limit)
{
    // O_NOFOLLOW makes the open fail when the page's name is a symbolic link.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat st;
    // The size is checked before the buffer is made, so limit also bounds the memory taken.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) <= limit;
    if (ok) {
        bytes.resize(size_t(st.st_size));
        size_t done = 0;
        while (ok && done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            // A read of 0 bytes here means the file became shorter after fstat, and counts as a
            // failure.
            ok = n > 0;
            done += n > 0 ? size_t(n) : 0;
        }
    }
    ::close(fd);
    return ok;
}

// Space that cannot be determined counts as no room. The query in the options, when set, replaces
// QueryDiskSpace.
bool HasRoom(const std::string& folder, uint64_t bytes, const ImportOptions& options)
{
    DiskSpace space;
    const bool known = options.diskSpace ? options.diskSpace(folder, space) : QueryDiskSpace(folder, space);
    return known && bytes + DiskReserve(space.total) <= space.available;
}

}   // namespace

// Passing one result as the next seed gives the hash of the joined bytes; with size 0 the seed
// comes back and data is not touched, so it may be null.
uint64_t PageChecksum(const uint8_t* data, size_t size, uint64_t seed)
{
    uint64_t h = seed;
    for (size_t i = 0; i < size; ++i) {
        h ^= data[i];
        h *= 1099511628211ull;
    }
    return h;
}

std::string PageCacheKey(const std::string& file, const ImportOptions& options)
{
    // O_NONBLOCK keeps the open from waiting on a pipe with no writer; the S_ISREG test then turns
    // it away.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::string();
    struct stat st;
    std::string key;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const uint64_t size = uint64_t(st.st_size);
        uint64_t hash = PageChecksum(nullptr, 0);
        std::vector<uint8_t> sample(kSampleBytes);
        bool read = true;
        // For 200000 bytes the samples start at 0, 100000 and 134464. In a file of at most 64 KiB
        // the first sample covers everything and the others overlap it.
        for (uint64_t at : {uint64_t(0), size / 2, size > kSampleBytes ? size - kSampleBytes : 0}) {
            const ssize_t n = ::pread(fd, sample.data(), sample.size(), off_t(at));
            read = read && n >= 0;
            if (n > 0)
                hash = PageChecksum(sample.data(), size_t(n), hash);
        }
        std::ostringstream text;
        // The key must stay on one line, since Find reads it back with getline. The path is not
        // part of it, so a file renamed on the same disk keeps its pages.
        text << "file " << st.st_dev << ' ' << st.st_ino << ' ' << size << ' ' << st.st_mtim.tv_sec << '.'
             << st.st_mtim.tv_nsec << ' ' << std::hex << hash << std::dec << " screen " << options.screen.width << 'x'
             << options.screen.height << '@' << options.screen.pixelRatio << " dpi " << options.dpi;
        if (read)
            key = text.str();
    }
    ::close(fd);
    return key;
}

// ---------------------------------------------------------------------------------------------

std::optional<CachedPages> CachedPages::Find(const std::string& folder, const std::string& key)
{
    if (folder.empty() || key.empty())
        return std::nullopt;
    CachedPages found;
    found.path_ = EntryPath(folder, key);
    std::ifstream list(found.path_ + kListName);
    if (!list)
        return std::nullopt;
    std::string header, storedKey;
    int count = 0;
    bool ok = std::getline(list, header) && header == kListHeader && std::getline(list, storedKey) &&
              storedKey == key && (list >> count) && count > 0 && count <= 1000000;
    for (int i = 0; ok && i < count; ++i) {
        Page page;
        ok = bool(list >> page.bytes >> std::hex >> page.checksum >> std::dec);
        struct stat st;
        // lstat does not follow links, so a link in a page's place fails the test. Only sizes are
        // compared here, which spares reading the pages.
        ok = ok && ::lstat((found.path_ + PageName(i)).c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
             uint64_t(st.st_size) == page.bytes;
        found.pages_.push_back(page);
    }
    // A stored key that differs, as when two keys share a hash, also ends here and the entry is
    // removed.
    if (!ok) {
        Remove(folder, key);
        return std::nullopt;
    }
    // Its use, for the trimming: the list's time is the entry's last use.
    ::utimensat(AT_FDCWD, (found.path_ + kListName).c_str(), nullptr, 0);
    return found;
}

void CachedPages::Remove(const std::string& folder, const std::string& key)
{
    std::error_code error;
    fs::remove_all(EntryPath(folder, key), error);
}

std::optional<std::vector<uint8_t>> CachedPages::Read(int index) const
{
    if (index < 0 || index >= Count())
        return std::nullopt;
    const Page& page = pages_[size_t(index)];
    std::vector<uint8_t> bytes;
    // The listed size is the read limit, so a page that grew is refused before it is read; one
    // that shrank fails the size comparison.
    if (!ReadWhole(path_ + PageName(index), bytes, page.bytes) || bytes.size() != page.bytes ||
        PageChecksum(bytes.data(), bytes.size()) != page.checksum)
        return std::nullopt;
    return bytes;
}

// ---------------------------------------------------------------------------------------------

std::unique_ptr<CacheEntryWriter> CacheEntryWriter::Start(const std::string& folder, const std::string& key,
                                                          int pages, const ImportOptions& options)
{
    if (folder.empty() || key.empty() || pages <= 0)
        return nullptr;
    std::error_code error;
    fs::create_directories(folder, error);
    std::random_device random;
    const std::string staging = WithSlash(folder) + kStagingPrefix + std::to_string(::getpid()) + "-" +
                                std::to_string(random()) + "/";
    // mkdir fails when the name exists, so two writers never share a staging folder. It lies
    // inside the cache folder so that the later rename stays on one file system.
    if (::mkdir(staging.c_str(), 0700) != 0)
        return nullptr;
    std::unique_ptr<CacheEntryWriter> writer(new CacheEntryWriter);
    writer->folder_ = folder;
    writer->key_ = key;
    writer->staging_ = staging;
    writer->options_ = options;
    writer->pages_.assign(size_t(pages), {0, 0});
    return writer;
}

CacheEntryWriter::~CacheEntryWriter()
{
    std::error_code error;
    fs::remove_all(staging_, error);   // gone already when the entry went into place
}

void CacheEntryWriter::Add(int index, const std::vector<uint8_t>& bytes)
{
    // Held through the disk writes, so pages from several threads are stored one after another. An
    // empty page is ignored because a size of 0 marks a page not yet added.
    std::lock_guard<std::mutex> lock(mutex_);
    if (failed_ || index < 0 || size_t(index) >= pages_.size() || bytes.empty())
        return;
    // The cache gives way to everything else on the disk.
    if (!HasRoom(staging_, bytes.size(), options_)) {
        failed_ = true;
        return;
    }
    ReplacementFile out(staging_ + PageName(index));
    if (!out.Write(bytes.data(), bytes.size()) || !out.Commit(0600, false)) {
        failed_ = true;
        return;
    }
    pages_[size_t(index)] = {bytes.size(), PageChecksum(bytes.data(), bytes.size())};
}

void CacheEntryWriter::Finish(uint64_t maxBytes)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Leaving early keeps staging_ set, and the destructor then deletes the partial entry.
    if (failed_ || std::any_of(pages_.begin(), pages_.end(), [](const auto& p) { return p.first == 0; }))
        return;
    std::ostringstream list;
    list << kListHeader << '\n' << key_ << '\n' << pages_.size() << '\n';
    for (const auto& page : pages_)
        list << page.first << ' ' << std::hex << page.second << std::dec << '\n';
    const std::string text = list.str();
    ReplacementFile out(staging_ + kListName);
    if (!out.Write(text.data(), text.size()) || !out.Commit(0600, true))
        return;
    std::string entry = EntryPath(folder_, key_);
    // The old entry goes first, because rename cannot replace a folder that still has files in it.
    entry.pop_back();
    std::error_code error;
    fs::remove_all(entry, error);
    std::string staging = staging_;
    staging.pop_back();
    if (::rename(staging.c_str(), entry.c_str()) != 0)
        return;
    staging_.clear();
    TrimPageCache(folder_, maxBytes);
}

uint64_t PageCacheLimit(const std::string& megabytes)
{
    char* end = nullptr;
    // strtoull reports overflow through errno but never clears it.
    errno = 0;
    const unsigned long long mb = std::strtoull(megabytes.c_str(), &end, 10);
    if (megabytes.empty() || *end != '\0' || errno != 0 || megabytes[0] == '-')
        return kDefaultPageCacheBytes;
    // Compared before shifting, so the shift cannot overflow: 512 becomes 536870912 bytes.
    const uint64_t bytes = mb > (kMaxPageCacheBytes >> 20) ? kMaxPageCacheBytes : uint64_t(mb) << 20;
    return std::max(kMinPageCacheBytes, std::min(kMaxPageCacheBytes, bytes));
}

void TrimPageCache(const std::string& folder, uint64_t maxBytes)
{
    struct Entry {
        fs::path path;
        fs::file_time_type used;
        uint64_t bytes = 0;
    };
    std::vector<Entry> entries;
    uint64_t total = 0;
    std::error_code error;
    const auto now = fs::file_time_type::clock::now();
    for (const auto& item : fs::directory_iterator(folder, error)) {
        std::error_code e;
        // is_directory follows links, so links are excluded separately and never counted or
        // removed.
        if (!item.is_directory(e) || item.is_symlink(e))
            continue;
        const std::string name = item.path().filename().string();
        if (name.rfind(kStagingPrefix, 0) == 0) {
            // Left by a run that ended before its entry was whole.
            const auto written = fs::last_write_time(item.path(), e);
            // Creating a file in the folder renews its time, so the hour runs from the last page
            // added, not from the start.
            if (!e && now - written > kStaleStaging)
                fs::remove_all(item.path(), e);
            continue;
        }
        Entry entry{item.path(), fs::last_write_time(item.path() / kListName, e), 0};
        if (e)
            entry.used = fs::file_time_type::min();   // no list: of no use
        for (const auto& page : fs::directory_iterator(item.path(), e)) {
            std::error_code pe;
            if (page.is_regular_file(pe))
                entry.bytes += page.file_size(pe);
        }
        total += entry.bytes;
        entries.push_back(entry);
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.used < b.used; });
    // With a limit of 100 and entries of 50, 40 and 30, oldest first, removing the 50 leaves 70
    // and the loop stops. An entry larger than the limit by itself is removed too, even one just
    // finished.
    for (const Entry& entry : entries) {
        if (total <= maxBytes)
            break;
        std::error_code e;
        fs::remove_all(entry.path, e);
        total -= entry.bytes;
    }
}

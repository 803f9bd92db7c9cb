#pragma once
// Imported pages kept between runs, so a score opened again shows its pages without converting
// anything. An entry is keyed by the score file's identity and content (device, inode, size,
// modification time and a hash of samples of its bytes) and by what shapes the pages (the screen
// and resolution the import used); it holds the pages' BMP files and a list of their sizes and
// checksums, written last. An entry is only ever made whole in a hidden folder and then renamed
// into place; one whose list or pages do not match is removed and the score converted afresh.
// The folder is kept under a size limit: the entries used least recently go first.
#include "import/ScoreImport.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class TemporaryFolder;

// The key of a score file's pages under the options; empty when the file cannot be identified.
std::string PageCacheKey(const std::string& file, const ImportOptions& options);
// 64-bit FNV-1a, continued from seed.
uint64_t PageChecksum(const uint8_t* data, size_t size, uint64_t seed = 1469598103934665603ull);

// A complete entry found for a key.
class CachedPages {
public:
    // The entry of key in folder when it is complete and its list matches; its use is recorded.
    static std::optional<CachedPages> Find(const std::string& folder, const std::string& key);
    // Removes the entry of key, whatever state it is in.
    static void Remove(const std::string& folder, const std::string& key);

    int Count() const { return int(pages_.size()); }
    // The bytes of page index, checked against the list; nullopt when the page is damaged.
    std::optional<std::vector<uint8_t>> Read(int index) const;

private:
    struct Page {
        uint64_t bytes = 0, checksum = 0;
    };
    std::string path_;
    std::vector<Page> pages_;
};

// A new entry being written while its pages are made, from any thread. It is given up (and
// nothing kept) when a page cannot be written or the disk lacks room.
class CacheEntryWriter {
public:
    static std::unique_ptr<CacheEntryWriter> Start(const std::string& folder, const std::string& key, int pages,
                                                   const ImportOptions& options);
    ~CacheEntryWriter();
    void Add(int index, const std::vector<uint8_t>& bytes);
    // Every page added: the entry goes into place and the folder is trimmed to maxBytes.
    void Finish(uint64_t maxBytes);

private:
    CacheEntryWriter() = default;
    std::mutex mutex_;
    std::string folder_, key_;
    std::string staging_;
    ImportOptions options_;
    std::vector<std::pair<uint64_t, uint64_t>> pages_;   // bytes, checksum; bytes 0: not added
    bool failed_ = false;
};

// The size limit a setting gives, in MiB: kDefaultPageCacheBytes when it is empty or no number,
// else clamped to kMinPageCacheBytes .. kMaxPageCacheBytes.
uint64_t PageCacheLimit(const std::string& megabytes);

// Removes the entries used least recently until the entries take at most maxBytes.
void TrimPageCache(const std::string& folder, uint64_t maxBytes);

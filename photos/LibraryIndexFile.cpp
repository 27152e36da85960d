// The index file: a first line naming the format and its version, a second with the
// SHA-256 of everything after it, then text lines in which every name is written as its
// length, ':' and its bytes (names are bytes: not necessarily UTF-8, a newline allowed):
//
//   norvi library index 1
//   sha256 <64 hex digits>
//   roots <count>                 then one line "<len>:<root>" for each
//   exclusions <len>:<text>
//   depth <maxDepth>
//   cursor <len>:<text>
//   folders <count>               then for each folder, in walk order:
//   <len>:<path> <device> <inode> <mtimeNs> <flags> <pictures> <subfolders> <notFiles> <leftovers>
//   <len>:<name> <size> <mtimeNs> one line for each picture
//   <len>:<name>                  one line for each subfolder, not-file and leftover
//
// flags: 1 racy, 2 links out. A folder's path is written once; its entries by name.
#include "photos/LibraryIndex.h"

#include "platform/CacheFolder.h"
#include "platform/Files.h"

#include <QCryptographicHash>

#include <algorithm>
#include <string_view>

namespace {

// A change to the body's layout needs a new number here: an old file's checksum still holds, so
// this line is what turns it away before parsing.
constexpr std::string_view kFirstLine = "norvi library index 1\n";
constexpr std::string_view kChecksumStart = "sha256 ";
// 7 + 64 + 1 = 72 bytes. The width is fixed, so loading can cut the line out by position before it
// trusts anything in it.
constexpr std::size_t kChecksumLineSize = kChecksumStart.size() + 64 + 1;

// The fewest bytes a picture's, a name's and a folder's line can take.
constexpr std::size_t kPictureLineBytes = 8; // "1:a 0 0\n"
constexpr std::size_t kNameLineBytes = 4;    // "1:a\n"
constexpr std::size_t kFolderLineBytes = 20; // "1:/ 0 0 0 0 0 0 0 0\n"

constexpr unsigned kRacyFlag = 1;
constexpr unsigned kLinksOutFlag = 2;

// Gives 64 lowercase hex digits. The bytes are viewed, not copied, which matters for a body that
// may be hundreds of megabytes. Loading compares the text exactly, so uppercase digits in a file
// would not match.
std::string sha256Hex(std::string_view bytes) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return hash.result().toHex().toStdString();
}

// Appends to one growing string that becomes the body. It adds no separators of its own: the
// callers write each space and newline, and Reader expects them in just those places, so the two
// sides must change together.
class Writer {
public:
    void word(std::string_view text) { out_ += text; }
    void number(uint64_t value) { out_ += std::to_string(value); }
    void number(int64_t value) { out_ += std::to_string(value); }
    void bytes(const std::string& value) {
        out_ += std::to_string(value.size());
        out_ += ':';
        out_ += value;
    }
    void nameLine(const std::string& name) {
        bytes(name);
        out_ += '\n';
    }
    std::string& text() { return out_; }

private:
    std::string out_;
};

// Reads the lines back, refusing anything not exactly as written.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    // Moves on only when the text matches, so a failed call can be followed by another try, as the
    // optional "-" below needs. Near the end substr gives a shorter piece, which then differs from
    // what was expected.
    bool word(std::string_view expected) {
        if (text_.substr(at_, expected.size()) != expected)
            return false;
        at_ += expected.size();
        return true;
    }
    // Takes at least one digit and refuses overflow before it happens. After 1844674407370955161 a
    // 5 gives exactly UINT64_MAX and passes; with a 6 the limit drops to 1844674407370955160 and
    // the number is refused. A failure does not move back, so callers give up at the first false.
    bool number(uint64_t& value) {
        const std::size_t start = at_;
        value = 0;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
            const uint64_t digit = static_cast<uint64_t>(text_[at_] - '0');
            if (value > (UINT64_MAX - digit) / 10)
                return false;
            value = value * 10 + digit;
            ++at_;
        }
        return at_ > start;
    }
    // Takes values from -INT64_MAX to INT64_MAX. The magnitude is checked before the sign is
    // applied, so neither the cast nor the negation can overflow. Times before 1970 are negative.
    bool number(int64_t& value) {
        const bool negative = word("-");
        uint64_t magnitude = 0;
        if (!number(magnitude) || magnitude > static_cast<uint64_t>(INT64_MAX))
            return false;
        value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
        return true;
    }
    // A count of entries that take at least `each` bytes: one the bytes left cannot hold
    // is false, so that no count makes room for more than the file could describe.
    bool count(std::size_t& value, std::size_t each = 1) {
        uint64_t n = 0;
        // With 100 bytes left and 8 for each picture, 12 pictures pass and 13 are refused.
        if (!number(n) || n > left() / each)
            return false;
        value = static_cast<std::size_t>(n);
        return true;
    }
    bool bytes(std::string& value) {
        std::size_t size = 0;
        // The size is compared twice because count still sees the colon among the bytes left. For
        // "3:ab" count finds three bytes and passes; after the colon only two are left, so it is
        // refused.
        if (!count(size) || !word(":") || size > left())
            return false;
        value.assign(text_.substr(at_, size));
        at_ += size;
        return true;
    }
    // A name within a folder: one path component, never "." or "..".
    bool name(std::string& value) {
        return bytes(value) && !value.empty() && value != "." && value != ".." &&
               value.find('/') == std::string::npos && value.find('\0') == std::string::npos;
    }
    bool nameLine(std::string& value) { return name(value) && word("\n"); }
    bool atEnd() const { return at_ == text_.size(); }
    std::size_t left() const { return text_.size() - at_; }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

// Writes the folder's line with its four counts first, then the entries in the same order as the
// counts: pictures, subfolders, notFiles, leftovers. No entry says which kind it is, so readFolder
// depends on this order alone. A folder both racy and with links out gets flags 3.
void writeFolder(Writer& out, const IndexedFolder& folder) {
    out.bytes(folder.path);
    for (const uint64_t value : {folder.device, folder.inode}) {
        out.word(" ");
        out.number(value);
    }
    out.word(" ");
    out.number(folder.mtimeNs);
    const uint64_t flags = (folder.racy ? kRacyFlag : 0) | (folder.linksOut ? kLinksOutFlag : 0);
    for (const uint64_t value :
         {flags, uint64_t{folder.pictures.size()}, uint64_t{folder.subfolders.size()},
          uint64_t{folder.notFiles.size()}, uint64_t{folder.leftovers.size()}}) {
        out.word(" ");
        out.number(value);
    }
    out.word("\n");
    for (const IndexedPicture& picture : folder.pictures) {
        out.bytes(picture.name);
        out.word(" ");
        out.number(picture.stamp.size);
        out.word(" ");
        out.number(picture.stamp.mtimeNs);
        out.word("\n");
    }
    for (const auto* names : {&folder.subfolders, &folder.notFiles, &folder.leftovers})
        for (const std::string& name : *names)
            out.nameLine(name);
}

// Stops at the first bad name and leaves the rest of the list empty; the false passes up through
// readFolder, and parseBody then drops the whole index.
bool readNames(Reader& in, std::size_t count, std::vector<std::string>& names) {
    names.resize(count);
    return std::all_of(names.begin(), names.end(),
                       [&](std::string& name) { return in.nameLine(name); });
}

// The path is read with bytes rather than name because it holds slashes; only an empty one or one
// with a NUL is refused. Flags above 3 are refused too, so a new flag must be added to this test
// as well as to the writer. Each count is checked by itself against the bytes left; the reads
// below still fail if the lists together run past the end.
bool readFolder(Reader& in, IndexedFolder& folder) {
    uint64_t flags = 0;
    std::size_t pictures = 0, subfolders = 0, notFiles = 0, leftovers = 0;
    if (!in.bytes(folder.path) || folder.path.empty() ||
        folder.path.find('\0') != std::string::npos || !in.word(" ") || !in.number(folder.device) ||
        !in.word(" ") || !in.number(folder.inode) || !in.word(" ") || !in.number(folder.mtimeNs) ||
        !in.word(" ") || !in.number(flags) || flags > (kRacyFlag | kLinksOutFlag) ||
        !in.word(" ") || !in.count(pictures, kPictureLineBytes) || !in.word(" ") ||
        !in.count(subfolders, kNameLineBytes) || !in.word(" ") ||
        !in.count(notFiles, kNameLineBytes) || !in.word(" ") ||
        !in.count(leftovers, kNameLineBytes) || !in.word("\n"))
        return false;
    folder.racy = (flags & kRacyFlag) != 0;
    folder.linksOut = (flags & kLinksOutFlag) != 0;
    folder.pictures.resize(pictures);
    for (IndexedPicture& picture : folder.pictures)
        if (!in.name(picture.name) || !in.word(" ") || !in.number(picture.stamp.size) ||
            !in.word(" ") || !in.number(picture.stamp.mtimeNs) || !in.word("\n"))
            return false;
    return readNames(in, subfolders, folder.subfolders) &&
           readNames(in, notFiles, folder.notFiles) && readNames(in, leftovers, folder.leftovers);
}

// Reads the sections in the order saveLibraryIndex writes them and gives up on the first mismatch,
// so a caller gets a whole index or nothing. All text is copied into the index's own strings,
// which therefore outlive the body.
std::optional<LibraryIndex> parseBody(std::string_view body) {
    Reader in(body);
    LibraryIndex index;
    std::size_t roots = 0, folders = 0;
    uint64_t depth = 0;
    // The shortest root line, an empty root, is "0:" and a newline: 3 bytes.
    if (!in.word("roots ") || !in.count(roots, 3) || !in.word("\n"))
        return std::nullopt;
    index.roots.resize(roots);
    // Not nameLine, though the writer uses its own nameLine here: the reader's would refuse the
    // slashes in an absolute path.
    for (std::string& root : index.roots)
        if (!in.bytes(root) || !in.word("\n"))
            return std::nullopt;
    if (!in.word("exclusions ") || !in.bytes(index.exclusions) || !in.word("\n") ||
        !in.word("depth ") || !in.number(depth) || !in.word("\n") || !in.word("cursor ") ||
        !in.bytes(index.rotationCursor) || !in.word("\n") || !in.word("folders ") ||
        !in.count(folders, kFolderLineBytes) || !in.word("\n"))
        return std::nullopt;
    index.maxDepth = static_cast<std::size_t>(depth);
    index.folders.resize(folders);
    for (IndexedFolder& folder : index.folders)
        if (!readFolder(in, folder))
            return std::nullopt;
    // Bytes left over after the last folder mean the counts and the content disagree.
    if (!in.atEnd())
        return std::nullopt;
    return index;
}

} // namespace

// Checks from cheap to costly: the bounded read, the first line, the checksum, then the parse. The
// roots are compared last and in order, so the same roots in another order count as another
// library.
std::optional<LibraryIndex> loadLibraryIndex(const std::string& path,
                                             const std::vector<std::string>& roots) {
    const platform::BoundedRead read =
        platform::readRegularFile(path, kMaxLibraryIndexBytes, platform::FinalLink::Refuse);
    if (!read)
        return std::nullopt;
    const std::string_view text = read.bytes;
    const std::size_t headSize = kFirstLine.size() + kChecksumLineSize;
    // The length test comes first: the substr at headSize below would throw on a shorter text.
    if (text.size() < headSize || text.substr(0, kFirstLine.size()) != kFirstLine)
        return std::nullopt;
    const std::string_view checksumLine = text.substr(kFirstLine.size(), kChecksumLineSize);
    const std::string_view body = text.substr(headSize);
    if (checksumLine.substr(0, kChecksumStart.size()) != kChecksumStart ||
        checksumLine.back() != '\n' ||
        checksumLine.substr(kChecksumStart.size(), 64) != sha256Hex(body))
        return std::nullopt;
    std::optional<LibraryIndex> index = parseBody(body);
    if (!index || index->roots != roots)
        return std::nullopt;
    return index;
}

// The body is built first because its checksum stands ahead of it in the file.
bool saveLibraryIndex(const std::string& path, const LibraryIndex& index) {
    Writer out;
    out.word("roots ");
    out.number(uint64_t{index.roots.size()});
    out.word("\n");
    for (const std::string& root : index.roots)
        out.nameLine(root);
    out.word("exclusions ");
    out.nameLine(index.exclusions);
    out.word("depth ");
    out.number(uint64_t{index.maxDepth});
    out.word("\n");
    out.word("cursor ");
    out.nameLine(index.rotationCursor);
    out.word("folders ");
    out.number(uint64_t{index.folders.size()});
    out.word("\n");
    for (const IndexedFolder& folder : index.folders)
        writeFolder(out, folder);

    std::string file;
    file.reserve(kFirstLine.size() + kChecksumLineSize + out.text().size());
    file += kFirstLine;
    file += kChecksumStart;
    file += sha256Hex(out.text());
    file += '\n';
    file += out.text();
    // The size is tested before anything on disk is touched, against the same limit loading reads
    // with. An index too large therefore gives false and leaves an earlier file as it was.
    return file.size() <= kMaxLibraryIndexBytes &&
           platform::makePrivateFolder(platform::folderPart(path)) &&
           platform::writePrivateFileAtomically(path, file);
}

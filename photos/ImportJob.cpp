#include "photos/ImportJob.h"

#include "photos/DerivedCache.h"
#include "photos/ImportedPhotoFile.h"
#include "platform/Files.h"

#include <QDateTime>

#include <cstdio>
#include <sys/stat.h>

namespace {
constexpr long kLogLimitBytes = 1 << 20;
}

ImportJobOutcome importIntoFolder(const std::string& folder, const std::string& original,
                                  const ImportTarget& target, const ImportLimits& limits,
                                  const std::atomic<bool>* cancel) {
    const std::string source = platform::joinPath(folder, original);
    // Beside the picture only the user's own ".dat" can be in the way; nothing is written
    // there.
    const std::string beside = platform::joinPath(folder, derivedNameFor(original));
    const auto before = fileStamp(source);
    if (!before || target.cacheFolder.empty())
        return {ImportJobResult::Failed, ImportStatus::CannotOpen};
    if (platform::fileExists(beside) && !readDerivedHeader(beside))
        return {ImportJobResult::NameTaken, ImportStatus::Ok};

    ImportResult imported = importPhoto(source, target.width, target.height, limits, cancel);
    if (imported.status == ImportStatus::Cancelled || (cancel && cancel->load()))
        return {ImportJobResult::Cancelled, ImportStatus::Cancelled};
    if (fileStamp(source) != before)
        return {ImportJobResult::Changing, imported.status};
    if (imported.status != ImportStatus::Ok)
        return {ImportJobResult::Failed, imported.status};
    // Named by the original's state before the read, which is also its state after it:
    // cacheEntryPath of the picture as it is now.
    const std::string entry =
        cacheEntryPath(target.cacheFolder, source, *before, derivedFormOf(target));
    const std::string bytes = importedPhotoBytes(imported.image, target.scrambled);
    if (bytes.empty() || !storeCacheEntry(entry, bytes))
        return {ImportJobResult::Failed, ImportStatus::CannotOpen};
    return {ImportJobResult::Imported, ImportStatus::Ok};
}

const char* importFailureText(const ImportJobOutcome& outcome) {
    if (outcome.result == ImportJobResult::NameTaken)
        return "取り込み先の名前のファイルが既にあります";
    switch (outcome.status) {
    case ImportStatus::Ok:
        return "";
    case ImportStatus::BadTarget:
        return "テクスチャの大きさが正しくありません";
    case ImportStatus::CannotOpen:
        return "開けないか書き込めません";
    case ImportStatus::NotAnImage:
        return "画像として読めません";
    case ImportStatus::TooLarge:
        return "大きすぎます";
    case ImportStatus::Corrupt:
        return "壊れているか途中で切れています";
    case ImportStatus::TooSlow:
        return "読み込みに時間がかかりすぎます";
    case ImportStatus::Cancelled:
        return "";
    }
    return "";
}

void ImportLog::add(const std::string& photoPath, const std::string& reason) {
    const std::lock_guard<std::mutex> lock(mutex_);
    struct stat info;
    if (::stat(path_.c_str(), &info) == 0 && info.st_size > kLogLimitBytes)
        std::rename(path_.c_str(), (path_ + ".old").c_str());
    std::FILE* file = std::fopen(path_.c_str(), "a");
    if (!file)
        return;
    const std::string time =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
    std::fprintf(file, "%s\t%s\t%s\n", time.c_str(), photoPath.c_str(), reason.c_str());
    std::fclose(file);
}

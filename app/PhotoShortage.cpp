/*
 * Turns counts of photos and pictures into a shortage cause, and a cause into the Japanese text
 * shown to the user. The two steps are separate: shortageText trusts the cause already in the
 * report and doesn't check it against the counts. PhotoSupply wraps the result in failedStartText
 * unless the folder is a library.
 */
#include "app/PhotoShortage.h"

namespace {

std::string folderNames(const std::vector<std::string>& folders) {
    std::string names;
    for (const std::string& folder : folders) {
        names += "「";
        names += folder;
        names += "」";
    }
    return names;
}

std::string count(std::size_t n) {
    return std::to_string(n);
}

} // namespace

std::string failedStartText(const std::string& cause) {
    std::string text = "初期化を失敗しました。";
    if (!cause.empty()) {
        text += "\n";
        text += cause;
    }
    return text;
}

PhotoShortage shortageOf(std::size_t ready, std::size_t pictures, std::size_t unreadable,
                         int32_t L) {
    // An L of zero or less never gives None, even though zero ready photos would satisfy L = 0.
    if (L > 0 && ready >= static_cast<std::size_t>(L))
        return PhotoShortage::None;
    if (ready == 0 && pictures == 0 && unreadable == 0)
        return PhotoShortage::NoPictures;
    // With none ready, 3 pictures and 3 unreadable give NoneReadable, but 3 and 2 fall through to
    // TooFew.
    if (ready == 0 && unreadable > 0 && unreadable >= pictures)
        return PhotoShortage::NoneReadable;
    return PhotoShortage::TooFew;
}

std::string shortageText(const ShortageReport& report, int32_t L,
                         const std::string& importLogPath) {
    const std::string needed = count(static_cast<std::size_t>(L > 0 ? L : 0));
    std::string text = "写真のフォルダ";
    text += folderNames(report.folders);
    // FolderMissing and Preparing never come from shortageOf; PhotoSupply::shortage sets them
    // itself.
    switch (report.cause) {
    case PhotoShortage::None:
        // Discards the folder names already put in text, so the caller gets an empty string.
        return {};
    case PhotoShortage::FolderMissing:
        text += "が見つかりません。";
        if (report.library)
            text += "フォルダが戻るまで待ちます。";
        return text;
    case PhotoShortage::NoPictures:
        if (report.library) {
            text += "に画像が見つかりません。探す画像: JPEG, PNG, WebP, TIFF, GIF, HEIC/HEIF, "
                    "BMP（サブフォルダも探します）。";
        } else {
            text += "に写真が見つかりません。探す写真: .dat と JPEG, PNG, WebP, TIFF, GIF, "
                    "HEIC/HEIF, BMP。";
        }
        return text;
    case PhotoShortage::NoneReadable:
        text += "の画像をどれも読み込めませんでした（";
        text += count(report.unreadable);
        text += "枚）。理由は「";
        text += importLogPath;
        text += "」に書いてあります。";
        return text;
    case PhotoShortage::Preparing:
        text += "の写真を準備しています（";
        text += count(report.ready);
        text += "/";
        text += needed;
        text += "枚）。しばらくお待ちください。";
        return text;
    case PhotoShortage::TooFew:
        text += "で表示できる写真は";
        text += count(report.ready);
        text += "枚です。1回の表示に";
        text += needed;
        text += "枚必要です。";
        // Each count is added only when above zero: ready 4, L 6 and setAside 1 give 4, 6 and 1.
        if (report.setAside > 0) {
            text += "表示中に読み込めなかった写真が";
            text += count(report.setAside);
            text += "枚あります。";
        }
        if (report.unreadable > 0) {
            text += "読み込めない画像が";
            text += count(report.unreadable);
            text += "枚あります（理由は「";
            text += importLogPath;
            text += "」）。";
        }
        return text;
    }
    return {};
}

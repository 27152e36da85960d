#include "photos/ConvertNewPhotos.h"

#include "photos/FolderList.h"
#include "photos/PhotoFileForm.h"
#include "platform/Files.h"
#include "platform/MessageBox.h"
#include "settings/ProgramFolder.h"

namespace {

std::string withExtension(const std::string& name, const std::string& extension) {
    const auto dot = name.rfind('.');
    return (dot == std::string::npos ? name : name.substr(0, dot)) + extension;
}

// Complements the width field of names [from, to) again, back to the plain form.
void unscramble(const std::string& folder, const std::vector<std::string>& list, std::size_t from,
                std::size_t to) {
    unsigned char buffer[kWidthFieldSize];
    for (std::size_t i = from; i < to; ++i)
        invertFileBytes(platform::joinPath(folder, list[i]), kWidthFieldOffset, kWidthFieldSize,
                        buffer);
}

} // namespace

bool changeExtensions(const std::string& folder, const std::vector<std::string>& list,
                      const std::string& extension, std::size_t* renamed) {
    std::size_t done = 0;
    bool ok = true;
    for (const std::string& name : list) {
        const std::string from = platform::joinPath(folder, name);
        const std::string to = platform::joinPath(folder, withExtension(name, extension));
        // Never replaces: an existing file under the new name is a clash, not a target.
        if (!platform::renameNoReplace(from, to)) {
            ok = false;
            break;
        }
        ++done;
    }
    if (renamed)
        *renamed = done;
    return ok;
}

void convertNewPhotos(const std::string& folder) {
    std::vector<std::string> list;
    if (!listFolder(folder, "*.bmp", list))
        return;

    // A file that cannot be scrambled, and every file after it, keeps its ".bmp" name and
    // its plain form: under ".dat" it would pass for a scrambled photo and fail to load.
    // The next start tries them again.
    std::size_t scrambled = 0;
    scrambleFiles(folder, list, kWidthFieldOffset, kWidthFieldSize, &scrambled);
    const std::vector<std::string> toRename(list.begin(),
                                            list.begin() + static_cast<std::ptrdiff_t>(scrambled));

    std::size_t renamed = 0;
    if (!changeExtensions(folder, toRename, ".dat", &renamed)) {
        // The files left under ".bmp" were scrambled already; the next start would scramble
        // them again, which would hand them over in plain form. Restore them now so they
        // stay ordinary new photos.
        unscramble(folder, toRename, renamed, toRename.size());
        messages::showMessage("拡張子の変更を失敗");
    }
}

void convertNewPhotos() {
    convertNewPhotos(programFolder() + "/bmp");
}

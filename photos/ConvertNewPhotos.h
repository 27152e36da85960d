// The start-up conversion of new photos: plain ".bmp" files dropped into the folder "bmp"
// beside the program become scrambled ".dat" photos.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Renames every listed file of `folder` to the same name with its extension (from the last
// dot on) replaced by `extension`, in list order, never replacing an existing file. Stops
// at the first clash or failed rename and returns false. `renamed`, when given, receives how
// many leading names were renamed.
bool changeExtensions(const std::string& folder, const std::vector<std::string>& list,
                      const std::string& extension, std::size_t* renamed = nullptr);

// Converts the "*.bmp" files of `folder`, one after the other: each gets a complete
// scrambled ".dat" beside it before the plain photo is removed, so no moment of the
// conversion loses or damages a photo. A missing folder or one without such files is not
// an error and shows nothing; a file that is not a BMP is passed over and kept; a file
// that cannot be read (a pipe, a device, one too large) or scrambled stops the conversion
// silently; a ".dat" name that is taken stops it with "拡張子の変更を失敗", unless that file
// is the photo's scrambled form (left by a conversion cut short), which is then kept.
// Files for which `convertible` says false are passed over and stay as they are.
using ConvertiblePhoto = std::function<bool(const std::string& name)>;
void convertNewPhotos(const std::string& folder, const ConvertiblePhoto& convertible = {});
// True when the file is a BMP of exactly width x height. BMPs of other sizes, and anything
// else under a ".bmp" name, are imported, fitted to the texture, and kept.
ConvertiblePhoto ofTextureSize(const std::string& folder, int width, int height);
// The same for the folder "bmp" in the program folder, BMPs of the texture size only.
void convertNewPhotos(int textureWidth, int textureHeight);

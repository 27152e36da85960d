// Keeps the photo folder supplied with photos while Norvi runs. It imports the user's
// pictures on a background thread (paused while a show draws), watches the folder,
// converts new BMPs, and brings the catalogue up to date before each show.
#pragma once

#include "photos/DerivedPhotos.h"
#include "photos/ImportJob.h"
#include "photos/PhotoImport.h"
#include "app/PhotoShortage.h"

#include <QObject>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class CAllocTex;
struct AppSettings;
class QFileSystemWatcher;
class QTimer;

struct PhotoSupplySetup {
    std::string folder;
    // The folder is one of the user's libraries: it is searched at every depth, for
    // pictures only.
    bool library = false;
    ImportTarget target;
    bool convertBmps = false; // new BMPs are converted in this folder (ANGSW)
    std::string logPath;
    // The list of pictures given up because their decode took too long. It is kept across
    // starts so that they are not tried again until they change; empty means it is kept
    // for this run only.
    std::string givenUpPath;
    ImportLimits limits;
    // What the cache of imported photos (target.cacheFolder) may hold.
    int64_t cacheLimitBytes = int64_t{1024} << 20;
    // The user's patterns for library folders not to search, and the setting they came
    // from.
    std::vector<std::string> exclusions;
    std::string exclusionText;
    // A library's folders: `folder` first, then the further ones.
    std::vector<std::string> roots;
    int32_t batchSize = 6; // L: the photos a show needs
    // Where a library's index is kept between runs; empty means for this run only.
    std::string indexFolder;
};

// What one look at the folder or library found, for the program's side of the supply.
struct LookReport {
    std::vector<std::string> readyPhotos; // a library's photos ready in the cache, path order
    std::size_t pictures = 0;   // pictures found, including ones that are not regular files
    std::size_t unreadable = 0; // pictures that could not be imported, as they are now
    std::size_t foldersSeen = 0;
    std::size_t foldersRead = 0; // folders listed again (the others came from the index)
    bool rootsMissing = false;   // none of a library's folders is there
    bool partial = false;        // a quick first look at a library not seen before
    bool moreToCome = false;     // the worker will look again (files settling, imports left)
};

enum class ShowSupply {
    Ready,   // at least L photos are in the catalogue
    Waiting, // fewer, but imports are still under way
    TooFew,  // fewer, and nothing more is coming
};

class PhotoSupply : public QObject {
public:
    explicit PhotoSupply(PhotoSupplySetup setup);
    ~PhotoSupply() override;

    // Starts the watch and the first look at the folder.
    void start();
    // Ends the background work: the running import is cancelled and waited for at most
    // about a second. A decode that does not end in that time is left to finish by itself
    // on its thread; after that it touches nothing of this object. workLeftBehind()
    // reports this case.
    void stop();
    // True when stop() left a worker behind that is still decoding. The process should
    // then end without running the destructors of static objects (Qt's image plugins,
    // libheif's registry) that the worker may still be using.
    bool workLeftBehind() const;
    void setPaused(bool paused);

    // Called before a show: imports and changes since the last show are added to the
    // catalogue. A library never returns TooFew: it waits for its photos (and its
    // folders) instead.
    ShowSupply prepareShow(CAllocTex& core);
    // Called between two batches of a show: photos of a library that became ready in the
    // meantime are added to the catalogue, and the batch about to be built is kept in the
    // cache.
    void joinDuringShow(CAllocTex& core);
    // Nothing is waiting to be imported or looked at.
    bool settled() const;
    // True only the first time. The program ends once the user answers the too-few
    // message, and a show requested meanwhile (a monitor tick while the box is open) must
    // not open a second box.
    bool firstTooFewReport() { return !std::exchange(tooFewReported_, true); }
    bool isLibrary() const { return setup_.library; }
    // The folders the photos come from: a library's, or the photo folder.
    std::vector<std::string> photoFolders() const {
        return setup_.library ? setup_.roots : std::vector<std::string>{setup_.folder};
    }
    // What the worker's last look reported.
    const LookReport& lastLook() const { return look_; }

    // Why a show cannot get its photos now, for a catalogue holding `ready` photos. The
    // cause is None when it can, or when more photos are on their way.
    ShortageReport shortage(std::size_t ready) const;
    // The message for `report`; for the program's own folder it matches the start-up
    // message.
    std::string shortageMessage(const ShortageReport& report) const;
    // Shows a library's cause once, when it arises. It is shown again only when the user
    // asks for a show while no box for it is open.
    void tellShortage(const ShortageReport& report, bool askedByUser);

    // The state the worker thread shares with the supply; it lives as long as either.
    struct Work;

private:
    void requestScan();
    void noteLook(LookReport report);
    void refreshCatalogue(CAllocTex& core);
    // Some of a library's folders, all missing at the last look, are there again.
    bool libraryBack();
    void pinBatch(const CAllocTex& core);
    void convertNewBmps();
    void noteFolderChanged(const std::string& folder);
    void noteImported(const std::vector<std::string>& made);
    void watchFolders(const std::vector<std::string>& folders);

    PhotoSupplySetup setup_;
    QFileSystemWatcher* watcher_ = nullptr;
    QTimer* coalesce_ = nullptr;
    std::set<std::string> watched_;
    bool someUnwatched_ = false; // library folders without a watch: looked at before shows
    bool catalogueStale_ = false;
    bool bmpsWaiting_ = false;
    std::size_t setAsideSeen_ = 0;
    // Derived photos written anew since the last show: a photo set aside because it failed
    // to load gets another chance once it has been made again.
    std::set<std::string> madeAgain_;

    // The last look's findings; a library's ready photos join the catalogue before a show.
    LookReport look_;
    bool looked_ = false;
    bool showPossibleLogged_ = false;
    PhotoShortage toldCause_ = PhotoShortage::None; // shown once, until the cause goes away
    std::string toldText_;

    std::shared_ptr<Work> work_;
    bool started_ = false;
    bool waited_ = false; // stop() has waited for the worker once
    bool tooFewReported_ = false;
};

// Where the program's photo supply looks and what it writes, taken from the settings.
PhotoSupplySetup photoSupplySetup(const AppSettings& settings, const std::string& programFolder);

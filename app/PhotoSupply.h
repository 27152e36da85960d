// Keeps the photo folder's photos coming while Norvi runs: imports the user's pictures on
// a background thread (paused while a show draws), watches the folder, converts new BMPs
// and brings the catalogue up to date before each show.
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
    // The folder is a library of the user's: searched at every depth, pictures only.
    bool library = false;
    ImportTarget target;
    bool convertBmps = false; // the folder is the one new BMPs are converted in (ANGSW)
    std::string logPath;
    // The list of pictures given up on because their decode took too long, kept across
    // starts so that they are not tried again until they change; empty: kept for this run.
    std::string givenUpPath;
    ImportLimits limits;
    // What the cache of imported photos (target.cacheFolder) may hold.
    int64_t cacheLimitBytes = int64_t{1024} << 20;
    // The user's patterns of library folders not to search, and the setting they came from.
    std::vector<std::string> exclusions;
    std::string exclusionText;
    // A library's folders: `folder` first, then the further ones.
    std::vector<std::string> roots;
    int32_t batchSize = 6; // L: the photos a show needs
    // Where a library's index is kept between runs; empty: for this run only.
    std::string indexFolder;
};

// What one look at the folder or library found, for the program's side.
struct LookReport {
    std::vector<std::string> readyPhotos; // a library's photos ready in the cache, path order
    std::size_t pictures = 0;             // pictures found (those that are no files included)
    std::size_t unreadable = 0;           // pictures that could not be imported, as they are now
    std::size_t foldersSeen = 0;
    std::size_t foldersRead = 0; // of those, listed again (the others came from the index)
    bool rootsMissing = false;   // not one of a library's folders is there
    bool partial = false;        // a quick first look at a library never seen
    bool moreToCome = false;     // the worker looks again (files settling, imports left)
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
    // Ends the background work: the import under way is cancelled and waited for about a
    // second at most. A decode that does not end in that time is left to end by itself on
    // its thread, which then touches nothing of this object; workLeftBehind() tells.
    void stop();
    // stop() left a worker behind that is still decoding: the process should end without
    // running the destructors of static objects (Qt's image plugins, libheif's registry)
    // that it may still be using.
    bool workLeftBehind() const;
    void setPaused(bool paused);

    // Before a show: imports and changes since the last show join the catalogue. A library
    // is never TooFew: it waits for its photos (and its folders) instead.
    ShowSupply prepareShow(CAllocTex& core);
    // Between two batches of a show: a library's photos made ready meanwhile join the
    // catalogue, and the batch about to be built is kept in the cache.
    void joinDuringShow(CAllocTex& core);
    // Nothing is waiting to be imported or looked at.
    bool settled() const;
    // True the first time only: the program ends once the too-few message is answered, and
    // a show asked for meanwhile (a monitor tick while the box is open) must not open
    // another box.
    bool firstTooFewReport() { return !std::exchange(tooFewReported_, true); }
    bool isLibrary() const { return setup_.library; }
    // The folders the photos come from: a library's, or the photo folder.
    std::vector<std::string> photoFolders() const {
        return setup_.library ? setup_.roots : std::vector<std::string>{setup_.folder};
    }
    // What the worker's last look told.
    const LookReport& lastLook() const { return look_; }

    // Why a show cannot have its photos now (cause None when it can, or when more are on
    // their way), for a catalogue holding `ready` photos.
    ShortageReport shortage(std::size_t ready) const;
    // The message for `report`; for the program's own folder it follows the start-up's.
    std::string shortageMessage(const ShortageReport& report) const;
    // A library's cause is told once, when it arises; again only when the user asks for a
    // show while no box of it is open.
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
    PhotoShortage toldCause_ = PhotoShortage::None; // told once, until it goes
    std::string toldText_;

    std::shared_ptr<Work> work_;
    bool started_ = false;
    bool waited_ = false; // stop() has waited for the worker once
    bool tooFewReported_ = false;
};

// Where the program's photo supply looks and what it writes, from the settings.
PhotoSupplySetup photoSupplySetup(const AppSettings& settings, const std::string& programFolder);

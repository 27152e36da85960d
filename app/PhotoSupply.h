// Keeps the photo folder's photos coming while Norvi runs: imports the user's pictures on
// a background thread (paused while a show draws), watches the folder, converts new BMPs
// and brings the catalogue up to date before each show.
#pragma once

#include "photos/DerivedPhotos.h"
#include "photos/ImportJob.h"

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

class CAllocTex;
struct AppSettings;
class QFileSystemWatcher;
class QTimer;

struct PhotoSupplySetup {
    std::string folder;
    ImportTarget target;
    bool convertBmps = false; // the folder is the one new BMPs are converted in (ANGSW)
    std::string logPath;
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
    // Ends the background work; the photo being imported is finished first.
    void stop();
    void setPaused(bool paused);

    // Before a show: imports and changes since the last show join the catalogue.
    ShowSupply prepareShow(CAllocTex& core);
    // Nothing is waiting to be imported or looked at.
    bool settled() const;

private:
    void requestScan();
    void work();
    void scanOnce(std::unique_lock<std::mutex>& lock);
    void convertNewBmps();
    void noteFolderChanged();
    // Logs a picture that cannot be imported, once for each state of the file.
    void noteFailure(const std::string& name, const ImportJobOutcome& outcome);

    PhotoSupplySetup setup_;
    ImportLog log_;
    QFileSystemWatcher* watcher_ = nullptr;
    QTimer* coalesce_ = nullptr;
    bool catalogueStale_ = false;
    bool bmpsWaiting_ = false;
    // Derived photos written anew since the last show: a photo set aside because it failed
    // to load gets another chance once it has been made again.
    std::set<std::string> madeAgain_;

    std::thread worker_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool paused_ = false;
    bool scanRequested_ = true;
    bool busy_ = true; // a scan or import is planned or running
    // Originals that failed, with the state they failed in: not tried again until changed.
    std::map<std::string, FileStamp> failed_;
};

// The program's photo supply while it runs; null before start-up and in unit tests.
extern PhotoSupply* photoSupply;

// Before a show starts: true when it may start, imports then pause until endShowSupply.
// While imports are still under way with fewer than L photos ready, false and nothing is
// shown; when no more photos can come, the too-few failure of the start-up: ERRORMSG, the
// message, and the program ends.
bool beginShowSupply(CAllocTex& core);
void endShowSupply();

// Where the program's photo supply looks and what it writes, from the settings.
PhotoSupplySetup photoSupplySetup(const AppSettings& settings, const std::string& programFolder);

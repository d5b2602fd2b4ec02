#pragma once

class FileSystemChange;

// Told by the file-system monitor of changes inside the paths it registered, on the main thread.
class FNMonitorListener {
public:
    // The change is valid during the call.
    virtual void pathChanged(const FileSystemChange& change) = 0;

protected:
    ~FNMonitorListener() = default;
};

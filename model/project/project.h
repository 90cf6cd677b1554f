#pragma once
// Project participants: the objects that write and read their own groups of
// keys (and side files in the project's data folder) when a project is saved
// or opened. Every live participant registers in one of eight slots; the
// project writer and reader call Save and Load once and every registered
// participant takes part, in slot order.
//
// The project file is handed over as a CIniFile: the reader has parsed it
// without QSettings (which decodes "@Variant" values without limit), and
// the writer commits it with CIniFile::Write only when every participant
// succeeded.

#include <QtCore/QString>

class CIniFile;

class IProject
{
public:
    // Registers in the first free slot from slot 0; with all eight taken the
    // participant is left out of saving and loading. With participate false
    // the object is no participant (its destructor then changes nothing).
    explicit IProject(bool participate = true);
    // Frees the participant's slot (found by pointer).
    virtual ~IProject();
    IProject(const IProject &) = delete;
    IProject &operator=(const IProject &) = delete;

    // folder: the project's data folder, without a trailing separator.
    // SaveProject returns whether everything the participant keeps in the
    // project (its keys and side files) was written; on false its keys in
    // project are the ones it held before.
    virtual bool SaveProject(CIniFile &project, const QString &folder) const = 0;
    virtual void LoadProject(const CIniFile &project, const QString &folder) = 0;

    // Calls SaveProject / LoadProject of every registered participant, slot 0
    // to 7, with s_bSaving / s_bLoading set meanwhile. Save returns whether
    // every participant succeeded; it stops at the first that fails, so that
    // no later participant replaces files of the project the writer keeps.
    static bool Save(CIniFile &project, const QString &folder);
    static void Load(const CIniFile &project, const QString &folder);

    static constexpr int kSlots = 8;
    static IProject *s_ppPtr[kSlots];
    static bool s_bSaving;
    static bool s_bLoading;
};

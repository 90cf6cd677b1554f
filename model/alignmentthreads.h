#pragma once
// The series job runner: long, independent pieces of work on exposures, each
// on its own thread (alignment searches, crops and rotations, preview
// rebuilds, deghosting and map blurs, single-exposure optimisation, bands of
// the luminance heat map, side files of a project, loading an image file).
//
// A caller creates a CAlignmentScheduler on its stack, asks it for one job per
// piece of work with Enqueue, fills the fields the job's kind reads, calls
// Process (which returns when every job has finished), reads the results from
// the jobs and lets the scheduler go out of scope, which deletes the jobs.
// Jobs of one batch never share memory they write; the engine functions they
// call use neither the engine's task pool nor its shared task blocks.

#include <QtCore/QString>
#include <QtCore/QThread>
#include <QtCore/QVector>

#include <cstdint>

class CExposure;
struct MP_Params;
struct MP_HDR_DATA;
struct FIBITMAP;

// The job kinds; numbers 1..32 that are not listed are not assigned, and a
// job of an unlisted kind does nothing.
enum EAlignmentType : int
{
    eALIGN_NONE = 0,
    eALIGN_SCROLL = 1,            // shift alignment
    eALIGN_DETAIL = 2,            // detail (mesh) alignment
    eALIGN_MICRODETAIL = 3,       // micro-detail alignment
    eRESIZE = 4,                  // crop the exposure, no preview rebuild
    eBUILD_PREVIEW = 5,           // rebuild preview picture and preview manual map
    eBLUR_MAP = 9,                // blur a signed 16-bit map in place
    eDEGHOST = 10,                // deghost mask of one exposure
    eOPTIMIZE_EXPOSE = 11,        // single-exposure optimisation
    eSAVE_EXPOSURE = 15,          // write the exposure's side files
    eLOAD_EXPOSURE = 16,          // read the exposure's side files
    eBUILD_PREVIEW_LOADED = 17,   // preview rebuild after project loading
    eROTATE_LEFT = 18,
    eROTATE_RIGHT = 19,
    eMIRROR = 20,
    eFLIP = 21,
    eLUMINANCE_MAP = 22,          // luminance heat map of a band of rows
    eALIGN_ROTATE = 23,           // rotation alignment
    eALIGN_ZOOM = 24,             // zoom alignment
    eRESIZE_PREVIEW = 26,         // crop the exposure and rebuild its preview
    eLOAD_IMAGE = 27,             // load an image file (image stacking)
    eALIGN_STACK = 29,            // shift, rotation and zoom in one job (image stacking)
    eSAVE_BUFFER = 30,            // write a data buffer
    eLOAD_BUFFER = 31,            // read a data buffer
};

class CAlignmentThread : public QThread
{
public:
    CAlignmentThread();
    ~CAlignmentThread() override;

    EAlignmentType m_eType = eALIGN_NONE;
    int m_iResult = 0;
    CExposure *m_pExposure = nullptr;
    uint16_t *m_pSource = nullptr;
    uint16_t *m_pDestination = nullptr;
    uint16_t *m_pPreviewSource = nullptr;
    uint16_t *m_pPreviewDestination = nullptr;
    int m_iWidth = 0;
    int m_iHeight = 0;
    int m_iPreviewWidth = 0;
    int m_iPreviewHeight = 0;
    float m_fQuality = 0.0f;
    float m_fRadius = 0.0f;
    int m_iCellSize = 0;
    float m_fThreshold = 0.0f;
    float m_fCongruenceBefore = 0.0f;
    float m_fCongruenceAfter = 1.0f;
    int m_iX0 = 0;
    int m_iY0 = 0;
    int m_iX1 = 0;
    int m_iY1 = 0;
    unsigned char *m_pReferenceBitmap = nullptr;
    int m_iIndex = -1;
    MP_Params *m_pParams = nullptr;
    MP_HDR_DATA *m_pFusionData = nullptr;
    int m_iFirstRow = 0;
    int m_iEndRow = 0;
    int16_t *m_pMap = nullptr;
    uint16_t *m_pMap2 = nullptr;
    float m_fDeGhostValue = 0.5f;
    float m_fValue1 = 0.5f;
    float m_fValue2 = 0.5f;
    QString m_strFileName;
    QString m_strFileName2;
    unsigned char *m_pBuffer = nullptr;
    int m_iInterpolation = 0;
    int m_iStep = 0;
    float m_fLuminance = -1.0f;
    FIBITMAP *m_pBitmap = nullptr;
    QString m_strPath;
    int m_iBytesPerPixel = 0;

    // Whether the job has done its work: on its own thread, or in the
    // scheduler's thread when no thread could be created for it.
    bool HasEnded() const { return isFinished() || m_bRanInCaller; }

protected:
    void run() override;

private:
    friend class CAlignmentScheduler;
    // Runs the job in the calling thread (the scheduler's fallback).
    void RunInCaller();

    bool m_bRanInCaller = false;
};

class CAlignmentScheduler
{
public:
    // The argument is not used. At most 32 jobs run at once, 1 with the
    // engine's multithreading mode off.
    explicit CAlignmentScheduler(int unused = 0);
    ~CAlignmentScheduler();
    CAlignmentScheduler(const CAlignmentScheduler &) = delete;
    CAlignmentScheduler &operator=(const CAlignmentScheduler &) = delete;

    CAlignmentThread *Enqueue(EAlignmentType type);
    bool AllFinished() const;
    // Runs the queued jobs in batches of at most m_iMaxRunning, in queue
    // order, each batch joined before the next; returns when all finished.
    void Process();
    void DestroyThreads();

    int m_iMaxRunning = 32;
    QVector<CAlignmentThread *> m_vecThreads;
};

// Temporary: the members whose sources are being written. Each stub goes
// when its real definition lands; this file is removed when it is empty.
#include "model/alignmentthreads.h"
#include "model/exposureseries.h"
#include "model/project.h"

// @@jobs
CAlignmentThread::CAlignmentThread() = default;
CAlignmentThread::~CAlignmentThread() = default;
void CAlignmentThread::run() {}
// The argument is ignored, and no thread is started.
CAlignmentScheduler::CAlignmentScheduler(int) {}
CAlignmentScheduler::~CAlignmentScheduler() = default;
// Gives no job for any type. Callers have to test the pointer before filling it in, as the loops
// of the merge do with their continue.
CAlignmentThread *CAlignmentScheduler::Enqueue(EAlignmentType) { return nullptr; }
bool CAlignmentScheduler::AllFinished() const { return true; }
// Returns at once with nothing run, so results that callers set up beforehand keep their starting
// values.
void CAlignmentScheduler::Process() {}
void CAlignmentScheduler::DestroyThreads() {}
// @@end jobs

// @@series
CExposureSeries *g_pExposureSeries = nullptr;
void CExposureSeries::SState::Clear() {}
void CExposureSeries::SState::Remember(CExposureSeries *) {}
// Answers that the states are equal, which agrees with HasStateChanged() below answering false.
bool CExposureSeries::SState::Compare(CExposureSeries *) { return true; }
// Hands the document flag on to the base class, whose constructor here ignores it.
CExposureSeries::CExposureSeries(bool document) : IProject(document) {}
CExposureSeries::~CExposureSeries() = default;
void CExposureSeries::AddSeries(QVector<SExposure> &) {}
// Reports that nothing was added, and the passed exposure is left alone.
bool CExposureSeries::Add(const SExposure &) { return false; }
void CExposureSeries::AddExposure(CExposure *) {}
bool CExposureSeries::AddSynthetic(CExposure *, float, bool, bool) { return false; }
void CExposureSeries::UpdateSynthetics() {}
void CExposureSeries::Remove(CExposure *, bool, bool) {}
void CExposureSeries::Sort() {}
void CExposureSeries::ExchangeExposures(int, int) {}
void CExposureSeries::ClearManualWeightmaps() {}
void CExposureSeries::UpdateMaster() {}
void CExposureSeries::SetMaster(CExposure *) {}
void CExposureSeries::RememberState() {}
// A caller that merges only after a change gets no merge from this answer; it has to force one.
bool CExposureSeries::HasStateChanged(bool) { return false; }
bool CExposureSeries::Exists(CExposure *) const { return false; }
int CExposureSeries::GetNumActive() const { return 0; }
QString CExposureSeries::GetFileName(int) const { return {}; }
// The three buffer getters give null for any index, so a caller must test the pointer before
// reading from it.
uint16_t *CExposureSeries::GetExposureBuffer(int) const { return nullptr; }
uint16_t *CExposureSeries::GetAWeightBuffer(int) const { return nullptr; }
int16_t *CExposureSeries::GetMWeightBuffer(int) const { return nullptr; }
bool CExposureSeries::CreateDummyBuffer() { return false; }
void CExposureSeries::ClearDummyBuffer() {}
void CExposureSeries::RemoveFullSizeBuffer() {}
// Leaves the luminance factors as they are, whatever the master is.
void CExposureSeries::CreateLuminanceRGBFromMaster() {}
QString CExposureSeries::GetProfileName(bool) const { return {}; }
// @@end series

// @@merge
bool CExposureSeries::HDR(bool, bool) { return false; }
// The weight functions leave m_fGlobalWeight of the exposures unchanged for each mode.
void CExposureSeries::CalcGlobalHDRWeights(int) {}
void CExposureSeries::CalcGlobalHDRWeightsEqual() {}
void CExposureSeries::CalcGlobalHDRWeightsLuminance() {}
void CExposureSeries::CalcGlobalHDRWeightsCongruence() {}
void CExposureSeries::CalcGlobalHDRWeightsLuminanceCongruence() {}
void CExposureSeries::CalcDeGhostWeights(float) {}
void CExposureSeries::OptimizeLatitudeExpose() {}
void CExposureSeries::Align(int, bool, bool, bool, bool, bool, float, float, bool, int, bool, CExposure *, bool) {}
void CExposureSeries::AlignAndOptimizeFromDialog(CExposure *, bool) {}
// Zero for any exposure, whatever its picture holds.
float CExposureSeries::CalcCongruence(CExposure *) { return 0.0f; }
// @@end merge

// @@project
IProject *IProject::s_ppPtr[IProject::kSlots] = {};
// Static members need exactly one definition in the program. Both flags start as false and are not
// changed by Save() or Load() below.
bool IProject::s_bSaving = false;
bool IProject::s_bLoading = false;
IProject::IProject(bool) {}
IProject::~IProject() = default;
void IProject::Save(QSettings &, const QString &) {}
void IProject::Load(QSettings &, const QString &) {}
void CExposureSeries::SaveProject(QSettings &, const QString &) const {}
void CExposureSeries::LoadProject(QSettings &, const QString &) {}
// Both report success without touching the buffer or a file, so after loading the buffer holds
// what the caller had put there.
bool CExposureSeries::SaveDataBuffer(const char *, unsigned, const QString &) { return true; }
bool CExposureSeries::LoadDataBuffer(char *, unsigned, const QString &) { return true; }
int CExposureSeries::RotateRight() { return 0; }
int CExposureSeries::RotateLeft() { return 0; }
int CExposureSeries::Flip() { return 0; }
int CExposureSeries::Mirror() { return 0; }
int CExposureSeries::Resize(int, int, int, int, bool) { return 0; }
QString CExposureSeries::GetMergedFilename(int, bool) const { return {}; }
// Answering false for both orders makes any two names count as equal. That is still a valid
// ordering for a sort, but it does not arrange the names.
bool CExposureSeries::caseInsensitiveLessThan(const QString &, const QString &) { return false; }
bool CExposureSeries::caseInsensitiveGreaterThan(const QString &, const QString &) { return false; }
// @@end project

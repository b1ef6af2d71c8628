#include "app/document/DocWorkers.h"

#include "app/document/CKorvaneDoc.h"

#include <algorithm>

namespace {

std::mutex& RegistryMutex() {
  static std::mutex m;
  return m;
}

std::vector<CancelToken*>& Registry() {
  static std::vector<CancelToken*> tokens;
  return tokens;
}

}  // namespace

void RegisterRunToken(CancelToken* token) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  Registry().push_back(token);
}

void UnregisterRunToken(CancelToken* token) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  auto& tokens = Registry();
  tokens.erase(std::remove(tokens.begin(), tokens.end(), token), tokens.end());
}

void CancelAllRuns() {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  for (CancelToken* token : Registry()) token->Set();
}

void CKorvaneDoc::RequestCancelProcessing() { CancelAllRuns(); }

void CKorvaneDoc::StopWorkers() {
  if (elemCompRun_) {
    elemCompRun_->cancel.Set();
    if (elemCompRun_->thread.joinable()) elemCompRun_->thread.join();
  }
  if (deconvRun_) {
    deconvRun_->cancel.Set();
    if (deconvRun_->thread.joinable()) deconvRun_->thread.join();
  }
}

void CKorvaneDoc::StopElementalComposition() {
  if (!elemCompRun_) return;
  elemCompRun_->cancel.Set();
  if (elemCompRun_->thread.joinable()) elemCompRun_->thread.join();
}

void CKorvaneDoc::EndRun(std::atomic<BOOL>& running) {
  running.store(FALSE, std::memory_order_release);
  // Taking the lock orders the store before a waiter's test, so no wake-up is lost.
  std::lock_guard<std::mutex> lock(runEndMutex_);
  runEnd_.notify_all();
}

bool CKorvaneDoc::WaitForRunEnd(bool deconvolution, std::chrono::milliseconds limit) {
  const std::atomic<BOOL>& running = deconvolution ? m_bDeconvRunning : m_bElemCompRunning;
  std::unique_lock<std::mutex> lock(runEndMutex_);
  return runEnd_.wait_for(lock, limit, [&] { return !running.load(std::memory_order_acquire); });
}

void CKorvaneDoc::CancelPeakDeconvolution() {
  if (deconvRun_) deconvRun_->cancel.Set();
}

int CKorvaneDoc::DeconvolutionTrace() const { return deconvRun_ ? deconvRun_->trace : 0; }

int CKorvaneDoc::DeconvolutionIteration() const {
  return deconvRun_ ? deconvRun_->iteration.load(std::memory_order_acquire) : 0;
}

int CKorvaneDoc::GetDeconvState() const {
  if (!deconvRun_) return kDeconvStateCompleted;
  std::lock_guard<std::mutex> lock(deconvRun_->mutex);
  return deconvRun_->m_nDeconvState;
}

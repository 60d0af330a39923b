/*
 * Compares the global failed-save count with the one taken at construction and shows one box when
 * they differ.
 */
#include "app/SaveFailureNotice.h"

#include "engine/MessageBox.h"
#include "records/FileOperation.h"

namespace app {

SaveFailureNotice::SaveFailureNotice() : failedAtStart_(records::failedSaveCount()) {}

void SaveFailureNotice::poll() {
  if (shown_ || records::failedSaveCount() == failedAtStart_) return;
  shown_ = true;
  engine::showMessageBox(kSaveFailedMessage, kSaveFailedTitle);
}

}  // namespace app

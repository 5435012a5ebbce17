// The job: Go, Check Searching Results, Going To Finish The Job.
#include "File_aux.h"
#include "Rp.h"

void TReplacerForm::DoBtnClick() {}

void TReplacerForm::PreviewImageBtnClick() {}

void TReplacerForm::TodoImageBtnClick() {}

// Forgets the table and the results of the last job. The engine's own result map points
// at the same file buffers; releasing one twice does nothing.
void TReplacerForm::DiscardPreviousJob() {
    EngineTable.files.clear();
    for (auto& [path, pack] : SearchResults) {
        if (pack.buffer) f_destroy(pack.buffer.get());
        pack.buffer.reset();
    }
    SearchResults.clear();
}

/*
 * Builds the messages for journal and run-log failures, for skipped journal lines and for the
 * count of records a run kept, in three languages. A table maps each JournalError to its JSON
 * name, a short phrase and its advice. failureText joins the path, the phrase, the system's words
 * and the advice with each language's punctuation. The public functions differ only in whether
 * they add the sentence that the records stay on the controller.
 */
#include "i18n/journal_failures.h"

#include <array>
#include <cstddef>

namespace {

using Text = std::array<const char*, 3>;

struct JournalRow {
    store::JournalError error;
    const char* name;   // JSON "error"; stable, scripts read it
    Text what;          // a phrase, no final stop
    Text advice;        // whole sentences
};

// The English text ends with a space so the advice follows as the next sentence; the Chinese texts
// already end with a full-width stop.
const Text KeptOnController = {
    "Nothing was acknowledged: the records stay on the controller. ",
    "没有向控制器确认：记录仍保存在控制器中。",
    "沒有向控制器確認：記錄仍保存在控制器中。",
};

// The None row's empty advice is never used, because failureText returns before the advice for
// None.
const JournalRow Rows[] = {
    {store::JournalError::None, "ok", {"kept", "已保存", "已保存"}, {"", "", ""}},
    {store::JournalError::FolderNotMade, "journal-folder",
     {"the folder could not be created", "无法建立文件夹", "無法建立資料夾"},
     {"Check that the folder can be written, or that no file stands in its place.",
      "请检查该文件夹是否可写入，或是否有同名文件占用。", "請檢查該資料夾是否可寫入，或是否有同名檔案佔用。"}},
    {store::JournalError::NotRegularFile, "journal-not-a-file",
     {"is not a regular file", "不是普通文件", "不是一般檔案"},
     {"Move what stands under this name away; the program writes only to a regular file.",
      "请移走占用此名称的项目；本程序只写入普通文件。", "請移走佔用此名稱的項目；本程式只寫入一般檔案。"}},
    {store::JournalError::OpenFailed, "journal-open",
     {"could not be opened", "无法开启", "無法開啟"},
     {"Check that the file and its folder can be written.", "请检查该文件及其文件夹是否可写入。",
      "請檢查該檔案及其資料夾是否可寫入。"}},
    {store::JournalError::LockFailed, "journal-lock",
     {"could not be locked", "无法锁定", "無法鎖定"},
     {"Try again.", "请再试一次。", "請再試一次。"}},
    {store::JournalError::WriteFailed, "journal-write",
     {"the record could not be written", "无法写入记录", "無法寫入記錄"},
     {"Free some space on the disk and run again.", "请释放磁盘空间后再执行。", "請釋放磁碟空間後再執行。"}},
    {store::JournalError::FlushFailed, "journal-flush",
     {"the record could not be flushed to the disk", "无法将记录写入磁盘", "無法將記錄寫入磁碟"},
     {"Check the disk and run again.", "请检查磁盘后再执行。", "請檢查磁碟後再執行。"}},
    {store::JournalError::Unreadable, "journal-unreadable",
     {"could not be read", "无法读取", "無法讀取"},
     {"Check that the file can be read.", "请检查该文件是否可读取。", "請檢查該檔案是否可讀取。"}},
};

// An error with no row falls back to the None row, so it reads as "kept" with the name "ok".
const JournalRow& rowOf(store::JournalError error) {
    for (const JournalRow& row : Rows)
        if (row.error == error) return row;
    return Rows[0];
}

// Any language outside 0..2 reads as English, e.g. 7 gives column 0.
std::size_t column(int language) { return language >= 0 && language < 3 ? std::size_t(language) : 0; }

struct Marks {
    const char* afterFile;
    const char* open;
    const char* close;
    const char* stop;
};
constexpr Marks LanguageMarks[3] = {{": ", " (", ")", ". "}, {"：", "（", "）", "。"}, {"：", "（", "）", "。"}};

const Text LineWord = {" line ", " 第 ", " 第 "};
const Text LineAfter = {"", " 行", " 行"};
const Text Torn = {"cut short, as by a crash; skipped", "不完整（可能因当机中断）；已略过", "不完整（可能因當機中斷）；已略過"};
const Text NotRecord = {"not a record; skipped", "不是记录；已略过", "不是記錄；已略過"};

// The file, what happened, the system's words, whether records stay on the
// controller, and what to do.
std::string failureText(const store::JournalFailure& failure, int language, bool recordsStay) {
    const std::size_t c = column(language);
    const Marks& marks = LanguageMarks[c];
    const JournalRow& row = rowOf(failure.error);
    // The path always comes first, and any system words follow the phrase in brackets.
    std::string text = failure.path + marks.afterFile + row.what[c];
    if (!failure.systemText.empty()) text += marks.open + failure.systemText + marks.close;
    // Success ends here with no stop and no advice.
    if (failure.error == store::JournalError::None) return text;
    text += marks.stop;
    // E.g. "…: could not be locked. Nothing was acknowledged: the records stay on the controller.
    // Try again."
    if (recordsStay) text += KeptOnController[c];
    return text + row.advice[c];
}

}  // namespace

const char* journalErrorName(store::JournalError error) { return rowOf(error).name; }

std::string journalFailureText(const store::JournalFailure& failure, int language) {
    // Every error but Unreadable adds the sentence that the records stay on the controller.
    return failureText(failure, language, failure.error != store::JournalError::Unreadable);
}

// The run log holds no records, so the kept-on-controller sentence is never added.
std::string runLogFailureText(const store::JournalFailure& failure, int language) {
    return failureText(failure, language, false);
}


std::string skippedLineText(const store::SkippedLine& line, int language) {
    const std::size_t c = column(language);
    return line.file + LineWord[c] + std::to_string(line.lineNo) + LineAfter[c] + LanguageMarks[c].afterFile +
           (line.torn ? Torn[c] : NotRecord[c]);
}

std::string recordsKeptText(int count, const std::string& file, int language) {
    static const Text None = {"No record kept in this run", "本次没有保存记录", "本次沒有保存記錄"};
    static const Text One = {"1 record kept in this run, in ", "本次已保存 1 条记录，存于 ", "本次已保存 1 筆記錄，存於 "};
    static const Text Before = {"", "本次已保存 ", "本次已保存 "};
    static const Text After = {" records kept in this run, in ", " 条记录，存于 ", " 筆記錄，存於 "};
    const std::size_t c = column(language);
    // Zero or a negative count gives the "none" text without the file name.
    if (count <= 0) return None[c];
    if (count == 1) return One[c] + file;
    // E.g. count 3 in English gives "3 records kept in this run, in " and the file; in Chinese the
    // Before text puts the number inside "本次已保存 3 条记录，存于 ".
    return Before[c] + std::to_string(count) + After[c] + file;
}

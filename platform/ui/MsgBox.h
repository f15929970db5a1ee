#pragma once
// The runtime's message box: MsgBox(prompt, buttons, title) with its numeric constants.
//
// Shown as a modal QMessageBox with Czech button captions. Tests script it with a
// MsgBoxScript: the answers are taken from its queue, every box is recorded and nothing
// is shown.

#include <QList>
#include <QString>
#include <functional>

namespace ui {

// Buttons, icon and default button, added together into the style argument.
enum MsgBoxStyle : int {
  vbOKOnly = 0,
  vbOKCancel = 1,
  vbAbortRetryIgnore = 2,
  vbYesNoCancel = 3,
  vbYesNo = 4,
  vbRetryCancel = 5,
  vbCritical = 16,
  vbQuestion = 32,
  vbExclamation = 48,
  vbInformation = 64,
  vbDefaultButton1 = 0,
  vbDefaultButton2 = 256,
  vbDefaultButton3 = 512,
};

// The button the user chose.
enum MsgBoxResult : int {
  vbOK = 1,
  vbCancel = 2,
  vbAbort = 3,
  vbRetry = 4,
  vbIgnore = 5,
  vbYes = 6,
  vbNo = 7,
};

// The title used when the caller gives none.
inline constexpr const char* kDefaultMsgBoxTitle = "iZorv";

// Shows the box and returns the chosen button. An empty title gives "iZorv". The prompt is
// plain text; CR LF and CR break lines.
int MsgBox(const QString& prompt, int buttons = vbOKOnly, const QString& title = QString());

// One box as it was asked for.
struct MsgBoxRecord {
  QString prompt;
  QString title;             // as shown ("iZorv" for an empty one)
  int buttons = 0;           // vbOKOnly ... vbRetryCancel
  int icon = 0;              // 0, vbCritical, vbQuestion, vbExclamation or vbInformation
  int defaultAnswer = vbOK;  // the result of the default button
  QList<int> buttonResults;  // the results of its buttons, in order
  int style = 0;             // the style argument as given
  int answer = 0;            // what was answered
};

// The decoded style of a box (everything of MsgBoxRecord but prompt, title and answer).
MsgBoxRecord describeMsgBox(int style);

// While alive, boxes are answered from its queue and recorded instead of shown. Scripts
// nest: the newest one answers. A box with no answer left, or whose scripted answer is not
// one of its buttons, ends the process with a message naming the box.
class MsgBoxScript {
 public:
  // A queued answer that presses the box's default button.
  static constexpr int DefaultButton = 0;

  MsgBoxScript();
  explicit MsgBoxScript(std::initializer_list<int> answers);
  ~MsgBoxScript();
  MsgBoxScript(const MsgBoxScript&) = delete;
  MsgBoxScript& operator=(const MsgBoxScript&) = delete;

  MsgBoxScript& answer(int result);
  int pendingAnswers() const { return int(m_answers.size()); }

  const QList<MsgBoxRecord>& boxes() const { return m_boxes; }
  const MsgBoxRecord& last() const { return m_boxes.back(); }
  void clear() { m_boxes.clear(); }

  // Called for each box as it is answered (for example to note what had happened by then).
  std::function<void(const MsgBoxRecord&)> onBox;

  // Used by MsgBox.
  int respond(MsgBoxRecord record);

 private:
  QList<int> m_answers;
  QList<MsgBoxRecord> m_boxes;
  MsgBoxScript* m_previous;
};

}  // namespace ui

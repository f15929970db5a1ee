/*
 * MsgBox decodes the style into a MsgBoxRecord, adds the prompt and the effective title, and
 * passes the record to the current MsgBoxScript if one is alive, otherwise to showRealBox, which
 * builds a modal QMessageBox from it. Scripts form a stack through s_script and each script's
 * m_previous, so they have to end in reverse order of creation. Either way the result is one of
 * the record's buttonResults.
 */
#include "platform/ui/MsgBox.h"

#include <QAbstractButton>
#include <QMessageBox>

#include "platform/ui/DialogGuard.h"
#include "platform/ui/Hourglass.h"

namespace ui {

namespace {

// Top of the script stack; null means boxes are really shown.
MsgBoxScript* s_script = nullptr;

struct ButtonInfo {
  int result;
  QMessageBox::StandardButton standard;
  const char* caption;
};

const ButtonInfo kButtons[] = {
    {vbOK, QMessageBox::Ok, "OK"},
    {vbCancel, QMessageBox::Cancel, "Storno"},
    {vbAbort, QMessageBox::Abort, "Přerušit"},
    {vbRetry, QMessageBox::Retry, "Opakovat"},
    {vbIgnore, QMessageBox::Ignore, "Přeskočit"},
    {vbYes, QMessageBox::Yes, "Ano"},
    {vbNo, QMessageBox::No, "Ne"},
};

// An unknown result falls back to the OK entry.
const ButtonInfo& buttonInfo(int result) {
  for (const ButtonInfo& b : kButtons)
    if (b.result == result) return b;
  return kButtons[0];
}

// Results in box order; vbOKOnly and any code not listed here give OK alone.
QList<int> buttonSet(int buttons) {
  switch (buttons) {
    case vbOKCancel:
      return {vbOK, vbCancel};
    case vbAbortRetryIgnore:
      return {vbAbort, vbRetry, vbIgnore};
    case vbYesNoCancel:
      return {vbYes, vbNo, vbCancel};
    case vbYesNo:
      return {vbYes, vbNo};
    case vbRetryCancel:
      return {vbRetry, vbCancel};
    default:
      return {vbOK};
  }
}

QString effectiveTitle(const QString& title) {
  return title.isEmpty() ? QString::fromLatin1(kDefaultMsgBoxTitle) : title;
}

// CR LF is replaced first, so it becomes one line break and not two.
QString plainPrompt(QString prompt) {
  prompt.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  prompt.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return prompt;
}

QString describeForFailure(const MsgBoxRecord& r) {
  return QStringLiteral("MsgBox \"%1\" titled \"%2\" (style %3)").arg(r.prompt, r.title).arg(r.style);
}

int showRealBox(const MsgBoxRecord& r) {
  detail::ensureRealDialogPossible(describeForFailure(r));
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (r.icon) {
    case vbCritical:
      icon = QMessageBox::Critical;
      break;
    case vbQuestion:
      icon = QMessageBox::Question;
      break;
    case vbExclamation:
      icon = QMessageBox::Warning;
      break;
    case vbInformation:
      icon = QMessageBox::Information;
      break;
    default:
      break;
  }
  // Starts without buttons; each is added below so that it can take its caption from kButtons.
  QMessageBox box(icon, r.title, plainPrompt(r.prompt), QMessageBox::NoButton, detail::dialogParent());
  box.setTextFormat(Qt::PlainText);
  for (int result : r.buttonResults) {
    const ButtonInfo& b = buttonInfo(result);
    box.addButton(b.standard);
    box.button(b.standard)->setText(QString::fromUtf8(b.caption));
  }
  box.setDefaultButton(buttonInfo(r.defaultAnswer).standard);
  detail::ArrowWhileDialog arrow;
  box.exec();
  // Maps the clicked standard button back to its result; no match falls through to the close case
  // below.
  const QMessageBox::StandardButton clicked = box.standardButton(box.clickedButton());
  for (int result : r.buttonResults)
    if (buttonInfo(result).standard == clicked) return result;
  // Closed without a button (only possible where the box has an escape button).
  return r.buttonResults.contains(vbCancel) ? vbCancel : r.buttonResults.constLast();
}

}  // namespace

// The low nibble gives the buttons (codes above vbRetryCancel give OK alone), 0x70 the icon and
// 0xF00 the default index. Example: 4 + 32 + 256 = 292 gives vbYesNo, vbQuestion and index 1, so
// the default is vbNo.
MsgBoxRecord describeMsgBox(int style) {
  MsgBoxRecord r;
  r.style = style;
  r.buttons = style & 0x0F;
  if (r.buttons > vbRetryCancel) r.buttons = vbOKOnly;
  r.buttonResults = buttonSet(r.buttons);
  const int icon = style & 0x70;
  // A value such as 80 fits the icon bits but names no icon, so it gives none.
  r.icon = (icon == vbCritical || icon == vbQuestion || icon == vbExclamation || icon == vbInformation) ? icon : 0;
  // A default button beyond the box's buttons falls back to the first one.
  const int index = (style & 0xF00) >> 8;
  r.defaultAnswer = index < r.buttonResults.size() ? r.buttonResults.at(index) : r.buttonResults.constFirst();
  return r;
}

// The record is complete before the branch, so a script sees the same prompt, title and style a
// real box would show.
int MsgBox(const QString& prompt, int buttons, const QString& title) {
  MsgBoxRecord r = describeMsgBox(buttons);
  r.prompt = prompt;
  r.title = effectiveTitle(title);
  if (s_script) return s_script->respond(std::move(r));
  return showRealBox(r);
}

MsgBoxScript::MsgBoxScript() : m_previous(s_script) { s_script = this; }

MsgBoxScript::MsgBoxScript(std::initializer_list<int> answers) : MsgBoxScript() {
  for (int a : answers) answer(a);
}

MsgBoxScript::~MsgBoxScript() { s_script = m_previous; }

MsgBoxScript& MsgBoxScript::answer(int result) {
  m_answers.append(result);
  return *this;
}

// DefaultButton is 0, which matches no result, so it can stand for the record's default answer.
// The record is stored with its answer before onBox runs, and onBox gets the stored copy.
int MsgBoxScript::respond(MsgBoxRecord record) {
  // qFatal ends the process, so takeFirst below never runs on an empty queue.
  if (m_answers.isEmpty()) qFatal("No scripted answer left for %s", qUtf8Printable(describeForFailure(record)));
  int answer = m_answers.takeFirst();
  if (answer == DefaultButton) answer = record.defaultAnswer;
  if (!record.buttonResults.contains(answer))
    qFatal("Scripted answer %d is not a button of %s", answer, qUtf8Printable(describeForFailure(record)));
  record.answer = answer;
  m_boxes.append(record);
  if (onBox) onBox(m_boxes.constLast());
  return answer;
}

}  // namespace ui

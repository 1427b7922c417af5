// A reusable modal dialog with two buttons (yes, no) or a single one. The caller sets the message,
// captions and actions with Init, then Show; a press runs the caller's action, then hides the box.
#pragma once

#include <functional>
#include <string>

#include "engine/scene/component.h"
#include "engine/scene/handle.h"
#include "engine/ui/ui.h"

namespace tb {

enum MESSAGEBOX_TYPE : int { OK_CANCEL = 0, OK_ONLY = 1 };

class MessageBox : public Component {
 public:
  using Action = std::function<void()>;

  Ref<Text> m_txtMessage;
  Ref<Text> m_txtNo;
  Ref<Text> m_txtYes;
  Ref<Text> m_txtOkOnly;
  Ref<Button> m_yesButton;
  Ref<Button> m_noButton;
  Ref<Button> m_okOnlyButton;
  MESSAGEBOX_TYPE m_type = OK_CANCEL;

  void Init(const std::string& message, Action yesAction, Action noAction, const std::string& okText,
            const std::string& cancelText);
  void Init(const std::string& message, Action okOnlyAction, const std::string& okOnlyText);
  void Show();
  void Hide();
  void HandleBackKey();
  bool isShown() const;

 private:
  void Attach(Ref<Button>& button, std::vector<int>& ids, Action action);
  std::vector<int> yesIds_, noIds_, okIds_;  // listeners attached by the last Init
};

}  // namespace tb

// A reusable modal dialog with two buttons (yes, no) or a single one. The caller sets the message,
// captions and actions with Init (which clears the title and the button colours), then SetTitle
// and, for a destructive yes, SetYesIsDestructive, then Show; a press runs the caller's action,
// then hides the box.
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

  Ref<Text> m_txtTitle;  // in the panel's ribbon; may be absent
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
  void SetTitle(const std::string& title);
  // The yes button in the warning colour (red) and the no button in the safe one (green), for a
  // yes that ends something, such as leaving the game.
  void SetYesIsDestructive(bool destructive);
  void Show();
  void Hide();
  void HandleBackKey();
  bool isShown() const;

 private:
  void Attach(Ref<Button>& button, std::vector<int>& ids, Action action);
  bool coloursSwapped_ = false;
  std::vector<int> yesIds_, noIds_, okIds_;  // listeners attached by the last Init
};

}  // namespace tb

/*
 * Fills a dialog with text and button actions, and shows either its yes/no pair or its single
 * button. Each Init stores the mode in m_type, which Show reads to pick the visible widgets and
 * HandleBackKey to pick the button to press. Init only prepares the box; Show makes it visible.
 */
#include "screens/message_box.h"

#include <utility>

#include "engine/platform/platform.h"
#include "engine/scene/scene_object.h"

namespace tb {

void MessageBox::Attach(Ref<Button>& button, std::vector<int>& ids, Action action) {
  if (!button) return;
  // Drops what the previous Init attached; otherwise a reused box would run the old action as well
  // as the new one.
  for (int id : ids) button->RemoveListener(id);
  ids.clear();
  if (action) ids.push_back(button->AddListener(std::move(action)));
  // Added even when there is no action, so a button given an empty one still closes the box.
  ids.push_back(button->AddListener([this] { Hide(); }));
}

void MessageBox::Init(const std::string& message, Action yesAction, Action noAction, const std::string& okText,
                      const std::string& cancelText) {
  SetTitle("");
  SetYesIsDestructive(false);
  if (m_txtMessage) m_txtMessage->text = message;
  if (m_txtYes) m_txtYes->text = okText;
  if (m_txtNo) m_txtNo->text = cancelText;
  Attach(m_yesButton, yesIds_, std::move(yesAction));
  Attach(m_noButton, noIds_, std::move(noAction));
  m_type = OK_CANCEL;
}

void MessageBox::Init(const std::string& message, Action okOnlyAction, const std::string& okOnlyText) {
  SetTitle("");
  SetYesIsDestructive(false);
  if (m_txtMessage) m_txtMessage->text = message;
  if (m_txtOkOnly) m_txtOkOnly->text = okOnlyText;
  // Yes and no keep the listeners of an earlier two-button Init, but Show hides both in this mode.
  Attach(m_okOnlyButton, okIds_, std::move(okOnlyAction));
  m_type = OK_ONLY;
}

void MessageBox::SetTitle(const std::string& title) {
  if (m_txtTitle) m_txtTitle->text = title;
}

void MessageBox::SetYesIsDestructive(bool destructive) {
  // The swap undoes itself, so it must run only on a change: true, true, false swaps once, ignores
  // the repeat, then swaps back.
  if (destructive == coloursSwapped_) return;
  Image* yes = m_yesButton ? m_yesButton->GetComponent<Image>() : nullptr;
  Image* no = m_noButton ? m_noButton->GetComponent<Image>() : nullptr;
  // Leaves before the flag changes, so coloursSwapped_ keeps matching what is drawn.
  if (!yes || !no) return;
  std::swap(yes->sprite, no->sprite);
  std::swap(yes->color, no->color);
  coloursSwapped_ = destructive;
}

void MessageBox::Show() {
  object()->SetActive(true);
  const bool two = m_type == OK_CANCEL;
  auto set = [](auto& ref, bool on) {
    if (ref) ref->object()->SetActive(on);
  };
  set(m_yesButton, two);
  set(m_noButton, two);
  set(m_txtYes, two);
  set(m_txtNo, two);
  set(m_okOnlyButton, !two);
  set(m_txtOkOnly, !two);
}

void MessageBox::Hide() { object()->SetActive(false); }

bool MessageBox::isShown() const { return object()->activeInHierarchy(); }

void MessageBox::HandleBackKey() {
  if (!Platform::IsAndroidLike()) return;
  Ref<Button>& b = m_type == OK_CANCEL ? m_noButton : m_okOnlyButton;
  if (b) b->Press();
}

}  // namespace tb

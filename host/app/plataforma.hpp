#pragma once
// What commands may ask of the desktop around them. The app implements it over its window; dovuro-ponte, which has
// no window, over its own main loop. Called on the main loop thread only.

namespace dz {

class Plataforma {
 public:
  virtual ~Plataforma() = default;
  /// Ends the process with `codigo` once the current main-loop turn is over.
  virtual void sair(int codigo) = 0;
};

}  // namespace dz

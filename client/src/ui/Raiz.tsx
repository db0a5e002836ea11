import { Splash } from "./frame/Splash";

// Until the session restore exists, the page stays in its starting phase.
export function Raiz() {
  return <Splash />;
}

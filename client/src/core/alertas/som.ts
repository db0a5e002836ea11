// The new-message sound: two short sine tones made on the spot, so there is no sound file to ship or load. The
// switch lives in local storage; the audio context is made at the first sound and kept for the page's life.
import { gravarGuardado, lerGuardado } from "../comum/guardadoLocal";

const CHAVE = "pm.som";

/** Only "0" turns it off: an absent or unreadable value counts as on. */
export function somLigado(): boolean {
  return lerGuardado(CHAVE) !== "0";
}

export function definirSom(ligado: boolean): void {
  gravarGuardado(CHAVE, ligado ? "1" : "0");
}

let contexto: AudioContext | null = null;
// Tones scheduled while the context is not running wait for it, and so do their nodes. One sound waiting is enough: a
// context that never runs (no audio device, no user gesture yet) would otherwise keep every message's tones, and one
// that starts late would play them all at once.
let somEsperando = false;
// Asked again only once the last request has settled, so a context that never runs does not gather one per message.
let pedindoParaRodar = false;

function tom(audio: AudioContext, frequencia: number, inicio: number): void {
  const oscilador = audio.createOscillator();
  oscilador.type = "sine";
  oscilador.frequency.setValueAtTime(frequencia, inicio);
  const ganho = audio.createGain();
  ganho.gain.setValueAtTime(0.0001, inicio);
  ganho.gain.exponentialRampToValueAtTime(0.12, inicio + 0.015);
  ganho.gain.exponentialRampToValueAtTime(0.0001, inicio + 0.22);
  oscilador.connect(ganho);
  ganho.connect(audio.destination);
  oscilador.start(inicio);
  oscilador.stop(inicio + 0.25);
}

/** Plays the sound when the switch is on. A page without audio, or one that refuses it, stays silent. */
export function tocarSom(): void {
  if (!somLigado()) return;
  try {
    contexto ??= new AudioContext();
    // A context made while the page had no user gesture may start suspended; the tones wait for it to run.
    if (contexto.state !== "running") {
      if (!pedindoParaRodar) {
        pedindoParaRodar = true;
        contexto
          .resume()
          .catch(() => {})
          .finally(() => (pedindoParaRodar = false));
      }
      if (somEsperando) return;
      somEsperando = true;
    } else somEsperando = false;
    const t = contexto.currentTime;
    tom(contexto, 880, t);
    tom(contexto, 1320, t + 0.09);
  } catch {
    // No sound this time; the next message tries again.
  }
}

// Stand-ins for the web view's notification service and audio, installed as the page's globals: what the page
// raised and played is kept for the test to read.
import { vi } from "vitest";

export class NotificacaoFalsa {
  static permission: NotificationPermission = "granted";
  static resposta: NotificationPermission = "granted";
  static pedidos = 0;
  static mostradas: NotificacaoFalsa[] = [];
  /** When set, the constructor throws it, as a refusing service would. */
  static recusa: Error | null = null;

  onclick: (() => void) | null = null;
  onclose: (() => void) | null = null;
  onerror: (() => void) | null = null;
  fechada = false;

  constructor(
    readonly title: string,
    readonly options: NotificationOptions = {},
  ) {
    if (NotificacaoFalsa.recusa) throw NotificacaoFalsa.recusa;
    NotificacaoFalsa.mostradas.push(this);
  }

  static async requestPermission(): Promise<NotificationPermission> {
    NotificacaoFalsa.pedidos++;
    await Promise.resolve();
    return NotificacaoFalsa.resposta;
  }

  close(): void {
    if (this.fechada) return;
    this.fechada = true;
    this.onclose?.();
  }

  static zerar(permissao: NotificationPermission = "granted"): void {
    Object.assign(NotificacaoFalsa, {
      permission: permissao,
      resposta: "granted",
      pedidos: 0,
      mostradas: [],
      recusa: null,
    });
  }
}

/** One tone as the page scheduled it. */
export interface Tom {
  frequencia: number;
  inicio: number;
  fim: number;
  /** The gain's automation: [method, value, time]. */
  ganho: [string, number, number][];
}

export class AudioFalso {
  static criados = 0;
  static tons: Tom[] = [];
  static recusa: Error | null = null;
  /** A context that stays suspended whatever it is asked, as one with no audio device. */
  static semSaida = false;

  state = AudioFalso.semSaida ? "suspended" : "running";
  currentTime = 12.5;
  destination = {};

  constructor() {
    if (AudioFalso.recusa) throw AudioFalso.recusa;
    AudioFalso.criados++;
  }

  async resume(): Promise<void> {
    if (!AudioFalso.semSaida) this.state = "running";
  }

  createGain() {
    const ganho: [string, number, number][] = [];
    const no = {
      gain: {
        setValueAtTime: (v: number, t: number) => ganho.push(["set", v, t]),
        exponentialRampToValueAtTime: (v: number, t: number) => ganho.push(["exp", v, t]),
      },
      connect: () => {},
      ganho,
    };
    return no;
  }

  createOscillator() {
    const tom: Tom = { frequencia: 0, inicio: -1, fim: -1, ganho: [] };
    return {
      type: "",
      frequency: { setValueAtTime: (v: number) => (tom.frequencia = v) },
      connect: (no: { ganho: [string, number, number][] }) => (tom.ganho = no.ganho),
      start: (t: number) => {
        tom.inicio = t;
        AudioFalso.tons.push(tom);
      },
      stop: (t: number) => (tom.fim = t),
    };
  }

  static zerar(): void {
    Object.assign(AudioFalso, { criados: 0, tons: [], recusa: null, semSaida: false });
  }
}

export function instalarAvisosFalsos(): void {
  NotificacaoFalsa.zerar();
  AudioFalso.zerar();
  vi.stubGlobal("Notification", NotificacaoFalsa);
  vi.stubGlobal("AudioContext", AudioFalso);
}

/** The sounds played: one per pair of tones. */
export const sonsTocados = () => AudioFalso.tons.length / 2;

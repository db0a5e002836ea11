// The slow-mode countdown of the composer.

/** Time left as "h:mm:ss" from an hour up, else "m:ss", in whole seconds rounded up. */
export function contagem(restanteMs: number): string {
  const total = Math.max(0, Math.ceil(restanteMs / 1000));
  const horas = Math.floor(total / 3600);
  const minutos = Math.floor((total % 3600) / 60);
  const segundos = String(total % 60).padStart(2, "0");
  return horas > 0 ? `${horas}:${String(minutos).padStart(2, "0")}:${segundos}` : `${minutos}:${segundos}`;
}

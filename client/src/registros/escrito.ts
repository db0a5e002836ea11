// Records read from the store are fresh objects on every read: comparing two means comparing their JSON text. Each
// object is written out once and remembered, so a record kept across reads is not written again.
const escritos = new WeakMap<object, string>();

export function escrito(valor: object): string {
  let texto = escritos.get(valor);
  if (texto === undefined) {
    texto = JSON.stringify(valor);
    escritos.set(valor, texto);
  }
  return texto;
}

struct W<T>(T): IntoRaw, Debug, Debug, where {}
